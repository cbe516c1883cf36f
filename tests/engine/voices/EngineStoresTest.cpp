/*
 * Checks the engine's lookup stores. The dB table is rebuilt from settings.range at internal block
 * boundaries. log2Table holds logs of harmonic numbers. setMaps copies the channel maps and finds
 * their per-column maxima. adoptTable copies wavetables into a fixed-size store together with
 * per-frame noise levels. Each test calls the engine and then reads its public fields directly.
 */
#include "engine/voices/Engine.h"
#include "engine/voices/Log2Table.h"
#include "support/EngineTestTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zarv;
using namespace Zarv::Testing;

TEST (EngineStores, DbTableFollowsTheRange)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (48000.0);
    // Bytes 0 to 3 give zero gain. From 4 up, the gain is 10^(−(1 − byte/255)·range/20). At range
    // 48, byte 128 gives about −23.9 dB.
    renderSamples (*engine, 1); // the first internal block builds the table
    EXPECT_EQ (engine->lastRange, 48.0f);

    struct Case
    {
        int byte;
        double gain;
    };
    const Case cases[] = {{0, 0.0},
                          {3, 0.0},
                          {4, std::pow (10.0, -(1.0 - 4.0 / 255.0) * 48.0 / 20.0)},
                          {128, std::pow (10.0, -(1.0 - 128.0 / 255.0) * 48.0 / 20.0)},
                          {255, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR (engine->dbTable[size_t (c.byte)], c.gain, 1e-6 * std::max (c.gain, 1e-3)) << c.byte;
    EXPECT_NEAR (20.0 * std::log10 (engine->dbTable[128]), -23.9, 0.05);

    engine->settings.range = 24.0f;
    // 1 + 127 samples complete the first internal block. The table is rebuilt only when the 129th
    // sample starts the next block.
    renderSamples (*engine, 127);
    EXPECT_EQ (engine->lastRange, 48.0f) << "the change waits for the next internal block";
    renderSamples (*engine, 1);
    EXPECT_NEAR (engine->dbTable[128], std::pow (10.0, -(1.0 - 128.0 / 255.0) * 24.0 / 20.0), 1e-6);
}

TEST (EngineStores, Log2TableHoldsHarmonicLogs)
{
    EXPECT_EQ (log2Table[0], 0.0f);
    EXPECT_EQ (log2Table[1], 0.0f);
    EXPECT_EQ (log2Table[2], 1.0f);
    EXPECT_EQ (log2Table[256], 8.0f);
    // Index k holds log2 k, so 3 gives 1.585. Indices 0 and 1 both hold 0.
    EXPECT_NEAR (log2Table[3], 1.5849625f, 1e-7f);
}

TEST (EngineStores, SetMapsCopiesAndFindsColumnMaxima)
{
    auto engine = std::make_unique<Engine>();
    auto maps = uniformMaps (0);
    // Rows 100 and 3 both write into column 5. The column maximum must take the larger value, 200.
    maps[0][size_t (100 * kChannelMapColumns + 5)] = 200;
    maps[0][size_t (3 * kChannelMapColumns + 5)] = 90;
    maps[2][size_t (191 * kChannelMapColumns + 255)] = 7;
    // The map is 10 bytes, which lie in row 0, columns 0 to 9, so column 9's maximum is 50.
    maps[1].assign (10, 50); // too short: the rest of the engine's copy is cleared
    engine->setMaps (maps);

    EXPECT_EQ (engine->channelMaps[0], maps[0]);
    EXPECT_EQ (engine->columnMax[0][5], 200.0f);
    EXPECT_EQ (engine->columnMax[0][6], 0.0f);
    EXPECT_EQ (engine->columnMax[2][255], 7.0f);
    ASSERT_EQ (engine->channelMaps[1].size(), size_t (kChannelMapBytes));
    EXPECT_EQ (engine->channelMaps[1][9], 50);
    EXPECT_EQ (engine->channelMaps[1][10], 0);
    EXPECT_EQ (engine->columnMax[1][9], 50.0f);
}

TEST (EngineStores, TableAdoptionKeepsToTheFixedStore)
{
    struct Case
    {
        int floats;
        int noiseEntries;
        int frames;
    };
    // frames is floats / kFrameFloats, capped at 256, with any remainder dropped. Noise entries
    // past the frame count are ignored, and missing entries become zero.
    const Case cases[] = {{300 * kFrameFloats, 300, 256},
                          {1000, 0, 1},
                          {3 * kFrameFloats, 5, 3},
                          {10 * kFrameFloats, 4, 10},
                          {256 * kFrameFloats - 1, 0, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.floats);
        auto engine = std::make_unique<Engine>();
        // Prefilled so that adoptTable must overwrite every noise entry it keeps, not only those
        // it receives.
        engine->frameNoise[1].fill (0.9f);
        Wavetable table (size_t (c.floats));
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = float (i % 1000);
        const std::vector<float> noise (size_t (c.noiseEntries), 0.25f);
        engine->adoptTable (1, table, noise);

        ASSERT_EQ (engine->frameCount[1], c.frames);
        // The store keeps its fixed size of kTableFloats whatever the table length.
        EXPECT_EQ (engine->tables[1].size(), size_t (Engine::kTableFloats));
        const size_t copied = size_t (c.frames) * kFrameFloats;
        EXPECT_TRUE (
            std::equal (table.begin(), table.begin() + std::ptrdiff_t (copied), engine->tables[1].begin()));
        for (int f = 0; f < c.frames; ++f)
            EXPECT_EQ (engine->frameNoise[1][size_t (f)], f < c.noiseEntries ? 0.25f : 0.0f) << f;
        EXPECT_EQ (engine->frameCount[0], 0) << "other oscillators are untouched";
    }
}

TEST (EngineStores, LessThanOneFrameSilencesAndKeepsTheNoise)
{
    auto engine = std::make_unique<Engine>();
    engine->adoptTable (2, sawTable (4), {0.5f, 0.5f, 0.5f, 0.5f});
    // A table shorter than one frame sets the frame count to zero. The noise entries from the
    // earlier adoption stay in place.
    engine->adoptTable (2, Wavetable (100, 1.0f), {0.1f});
    EXPECT_EQ (engine->frameCount[2], 0);
    EXPECT_EQ (engine->frameNoise[2][3], 0.5f);

    engine->adoptTable (3, sawTable (1), {}); // no such oscillator: nothing happens
    // Negative indices are ignored as well.
    engine->adoptTable (-1, sawTable (1), {});
    EXPECT_EQ (engine->frameCount[0], 0);
}
