// The Windows VST3 plug-in as a host sees it: its factory, and a note rendered at 48 kHz.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace Zarv::Testing
{
namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

std::string bundlePath()
{
    return environment ("ZARV_VST3_BUNDLE");
}

int findSynthClass (const std::vector<Vst3ClassInfo>& classes)
{
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i].category == "Audio Module Class" && classes[i].subCategories == "Instrument|Synth")
            return static_cast<int> (i);
    return -1;
}

struct Rendered
{
    float peak = 0.0f;
    int nonFinite = 0;
    int overFullScale = 0;
};

// Holds middle C for half a second, releases it and renders a quarter second more.
Rendered renderNote (Vst3TestHost& host)
{
    Rendered result;
    constexpr int kHeldBlocks = 47, kReleasedBlocks = 24;
    for (int block = 0; block < kHeldBlocks + kReleasedBlocks; ++block)
    {
        std::vector<Vst3Note> notes;
        if (block == 0)
            notes.push_back ({16, 60, 0.8f, true});
        if (block == kHeldBlocks)
            notes.push_back ({0, 60, 0.0f, false});

        for (const auto& channel : host.process (kBlockSize, notes))
            for (const float sample : channel)
            {
                if (!std::isfinite (sample))
                    ++result.nonFinite;
                else if (std::abs (sample) > 1.0f)
                    ++result.overFullScale;
                else
                    result.peak = std::max (result.peak, std::abs (sample));
            }
    }
    return result;
}

class ZarvVst3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE (bundlePath().empty()) << "ZARV_VST3_BUNDLE names no bundle";
        host = std::make_unique<Vst3TestHost> (bundlePath());
        ASSERT_EQ (host->error(), "");
    }

    std::unique_ptr<Vst3TestHost> host;
};

TEST_F (ZarvVst3, FactoryHasVendorAndOneSynthClass)
{
    EXPECT_EQ (host->factoryVendor(), "Velkori");
    const auto classes = host->classes();
    const auto synth = findSynthClass (classes);
    ASSERT_GE (synth, 0) << "no audio-module class in sub-category Instrument|Synth";
    EXPECT_EQ (classes[static_cast<size_t> (synth)].name, "Zarv");
    EXPECT_EQ (std::count_if (classes.begin(), classes.end(),
                              [] (auto& c) { return c.category == "Audio Module Class"; }),
               1);
}

TEST_F (ZarvVst3, NotePlaysFiniteSoundWithinFullScale)
{
    const auto synth = findSynthClass (host->classes());
    ASSERT_GE (synth, 0);
    ASSERT_TRUE (host->startComponent (synth, kSampleRate, kBlockSize)) << host->error();
    EXPECT_EQ (host->numOutputBuses(), 1);
    EXPECT_EQ (host->outputBusName(), "Output");

    const auto rendered = renderNote (*host);
    EXPECT_EQ (host->error(), "");
    EXPECT_EQ (rendered.nonFinite, 0);
    EXPECT_EQ (rendered.overFullScale, 0);

    // The build switches this off (ZARV_EXPECT_SOUND=0) only for a processor that cannot
    // play yet; then just the bounds above are checked.
    std::cout << "[ note     ] peak " << rendered.peak << '\n';
    if (environment ("ZARV_EXPECT_SOUND") != "0")
    {
        EXPECT_GT (rendered.peak, 1.0e-3f) << "the note produced no sound";
    }
}
} // namespace
} // namespace Zarv::Testing
