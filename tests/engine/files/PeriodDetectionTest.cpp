#include "engine/files/PeriodDetection.h"

#include "WavetableFixtures.h"
#include "engine/transform/FrameAnalysis.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using ZarvTest::sineWave;

TEST (PeriodDetection, SineAt440HzAnd48kHasAPeriodOf109)
{
    const auto sound = sineWave (20000, 48000.0 / 440.0);
    for (const int start : {0, 1234, 9999, 15000})
        EXPECT_EQ (Zarv::detectPeriod (sound, start, 48000.0), 109) << start;
}

// A fundamental of period 200 under a louder octave: the correlation at the octave's lag of 100
// sinks as the fundamental grows; the first peak counts only while within 0.85 of the best one.
TEST (PeriodDetection, TheFirstPeakNearTheBestWins)
{
    const std::pair<double, int> cases[] = {{0.2, 100}, {0.3, 200}};
    for (const auto& [fundamental, period] : cases)
    {
        std::vector<float> sound (20000);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = float (fundamental * std::sin (2.0 * M_PI * double (i) / 200.0) +
                              std::sin (2.0 * M_PI * double (i) / 100.0));
        EXPECT_EQ (Zarv::detectPeriod (sound, 0, 44100.0), period) << fundamental;
    }
}

struct NoPitchCase
{
    const char* label;
    std::vector<float> sound;
    int start;
};

std::vector<float> noise (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    std::uint32_t state = 12345;
    for (auto& s : x)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        s = float (state & 0xffffff) / float (1 << 24) - 0.5f;
    }
    return x;
}

TEST (PeriodDetection, ReturnsZeroWithoutAClearPitch)
{
    const NoPitchCase cases[] = {
        {"silence", std::vector<float> (20000, 0.0f), 0},
        {"noise", noise (20000), 0},
        {"tooShort", sineWave (200, 100.0), 0},
        {"windowPastTheEnd", sineWave (20000, 100.0), 19000},
        {"negativeStart", sineWave (20000, 100.0), -1},
        {"startPastTheEnd", sineWave (20000, 100.0), 20000},
        {"empty", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Zarv::detectPeriod (c.sound, c.start, 44100.0), 0) << c.label;
}

// A header's rate is clamped before the search: a crafted one cannot make it take hours.
TEST (PeriodDetection, SampleRateIsMadeSane)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> rates[] = {
        {1.0e12, Zarv::kMaxSampleRate}, {inf, Zarv::kMaxSampleRate},  {384000.0, Zarv::kMaxSampleRate},
        {0.0, Zarv::kMinSampleRate},    {-inf, Zarv::kMinSampleRate}, {-48000.0, Zarv::kMinSampleRate},
        {std::nan (""), 44100.0},       {48000.0, 48000.0},
    };
    const auto sound = sineWave (30000, 97.0);
    for (const auto& [rate, sane] : rates)
    {
        EXPECT_EQ (Zarv::saneSampleRate (rate), sane) << rate;
        EXPECT_EQ (Zarv::detectPeriod (sound, 0, rate), Zarv::detectPeriod (sound, 0, sane)) << rate;
    }
}

TEST (PeriodDetection, CutIntoFramesAnalysesOnePeriodPerFrame)
{
    const auto sound = sineWave (48000, 48000.0 / 440.0);
    juce::String description;
    const auto table = Zarv::cutIntoFrames (sound, 48000.0, description);
    EXPECT_EQ (description, "a sound, cut into 64 frames (64 with a clear pitch)");
    ASSERT_EQ (Zarv::frameCount (table), 64);

    const int span = 48000 - 4096;
    for (const int k : {0, 1, 37, 63})
    {
        const int start = int (double (span) * (double (k) / 64.0));
        std::vector<float> expected (Zarv::kFrameFloats);
        Zarv::analyseCycle (sound.data() + start, 109, expected.data());
        const std::vector<float> frame (table.begin() + k * Zarv::kFrameFloats,
                                        table.begin() + (k + 1) * Zarv::kFrameFloats);
        EXPECT_EQ (frame, expected) << k;
    }
}

TEST (PeriodDetection, CutIntoFramesWithoutPitch)
{
    struct Case
    {
        const char* label;
        std::vector<float> sound;
        bool silentFrames;
    };
    const Case cases[] = {
        {"noise", noise (9000), false},
        {"short", sineWave (10, 10.0), false}, // every frame is the whole sound
        {"tooShortToAnalyse", sineWave (7, 7.0), true},
        {"empty", {}, true},
    };
    for (const auto& c : cases)
    {
        juce::String description;
        const auto table = Zarv::cutIntoFrames (c.sound, 44100.0, description);
        EXPECT_EQ (description, "a sound, cut into 64 frames (0 with a clear pitch)") << c.label;
        ASSERT_EQ (Zarv::frameCount (table), 64) << c.label;
        const bool silent = std::all_of (table.begin(), table.end(), [] (float v) { return v == 0.0f; });
        EXPECT_EQ (silent, c.silentFrames) << c.label;
    }
}

} // namespace
