// The built LV2 bundle, loaded and played by a real lilv host.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using Zarv::Testing::Lv2TestHost;

namespace
{
constexpr const char* kUri = "urn:velkori:zarv";
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

bool allFiniteWithinUnity (const std::vector<float>& samples)
{
    for (auto s : samples)
        if (!std::isfinite (s) || std::abs (s) > 1.0f)
            return false;
    return true;
}
} // namespace

TEST (Lv2Plugin, FoundWithItsIdentity)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (host.foundPlugin());
    EXPECT_EQ (host.pluginName(), "Zarv");
    EXPECT_EQ (host.numAudioOutputs(), 2);
}

TEST (Lv2Plugin, InstantiatesAndRunsWithMidi)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));

    host.render (int (kSampleRate / 2), {Lv2TestHost::noteOn (0, 60, 100), Lv2TestHost::noteOff (12000, 60)});

    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_EQ (host.output (channel).size(), size_t (kSampleRate / 2));
        EXPECT_TRUE (allFiniteWithinUnity (host.output (channel)));
    }
}

TEST (Lv2Plugin, RunsWithShortAndUnevenBlocks)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (host.instantiate (44100.0, 256));
    for (int frames : {1, 7, 256, 100, 0, 255})
        host.run (frames, {Lv2TestHost::noteOn (0, 48, 90)});
    EXPECT_EQ (host.output (0).size(), size_t (1 + 7 + 256 + 100 + 0 + 255));
    EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
}

TEST (Lv2Plugin, StateAndPresetsReachTheHost)
{
    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    EXPECT_FALSE (host.presetUris().empty());

    const auto saved = host.saveState();
    ASSERT_FALSE (saved.empty());
    EXPECT_NE (saved.find ("urn:velkori:zarv"), std::string::npos);

    Lv2TestHost other (ZARV_LV2_PATH, kUri);
    ASSERT_TRUE (other.instantiate (kSampleRate, kBlock));
    EXPECT_TRUE (other.restoreState (saved));
    EXPECT_TRUE (other.applyPreset (host.presetUris().front()));
    other.run (kBlock);
    EXPECT_TRUE (allFiniteWithinUnity (other.output (0)));
}
