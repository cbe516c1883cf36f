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

// A state that selects a factory program by number, as the bundle's own presets do.
std::string programState (int program)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
           "<urn:zarv-test:program> a pset:Preset ; lv2:appliesTo <urn:velkori:zarv> ;\n"
           "  state:state [ <urn:velkori:zarv:Program> \"" +
           std::to_string (program) + "\"^^xsd:int ] .\n";
}

float peakOf (const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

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

// Plays a note, then a chord, through a fresh instance and checks what a host would hear: silence
// for the reported latency, then sound that stays finite and within unity, decays after note-off
// and stops promptly after "all sound off". Delay and reverb are switched off through the host's
// parameter messages, since "all sound off" stops the voices but lets effect tails ring on.
void checkPlays (Lv2TestHost& host, const std::string& what)
{
    SCOPED_TRACE (what);
    host.setParameter ("urn:velkori:zarv:delayMix", 0.0f);
    host.setParameter ("urn:velkori:zarv:reverbMix", 0.0f);
    const int second = int (kSampleRate);
    host.render (second, {Lv2TestHost::noteOn (0, 60, 110), Lv2TestHost::noteOff (second / 2, 60)});
    host.render (second / 2, {Lv2TestHost::noteOn (0, 48, 100), Lv2TestHost::noteOn (0, 55, 100),
                              Lv2TestHost::noteOn (0, 64, 100)});
    host.render (second / 4, {Lv2TestHost::controller (0, 120, 0)});

    EXPECT_EQ (host.latency(), 72.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& out = host.output (channel);
        ASSERT_EQ (out.size(), size_t (second + second / 2 + second / 4));
        EXPECT_TRUE (allFiniteWithinUnity (out));
        EXPECT_EQ (peakOf (out, 0, 72), 0.0f) << "the look-ahead delays the first samples";
        const float held = peakOf (out, 72, size_t (second / 2));
        EXPECT_GT (held, 1.0e-3f);
        EXPECT_LT (peakOf (out, size_t (second - second / 8), size_t (second)), held);
        const size_t allOff = size_t (second + second / 2);
        EXPECT_GT (peakOf (out, size_t (second), allOff), 1.0e-3f) << "the chord sounds";
        EXPECT_LT (peakOf (out, allOff + size_t (second / 100), out.size()), 1.0e-6f);
    }
}

TEST (Lv2Plugin, EveryPresetPlays)
{
    const auto presets = Lv2TestHost (ZARV_LV2_PATH, kUri).presetUris();
    ASSERT_EQ (presets.size(), size_t (12));
    for (const auto& preset : presets)
    {
        Lv2TestHost host (ZARV_LV2_PATH, kUri);
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
        ASSERT_TRUE (host.applyPreset (preset));
        checkPlays (host, preset);
    }
}

TEST (Lv2Plugin, ProgramsChosenByNumberPlay)
{
    std::vector<std::vector<float>> heard;
    for (int program : {0, 3, 11})
    {
        Lv2TestHost host (ZARV_LV2_PATH, kUri);
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
        ASSERT_TRUE (host.restoreState (programState (program)));
        checkPlays (host, "program " + std::to_string (program));
        heard.push_back (host.output (0));
    }
    EXPECT_NE (heard[0], heard[1]);
    EXPECT_NE (heard[1], heard[2]);
}
