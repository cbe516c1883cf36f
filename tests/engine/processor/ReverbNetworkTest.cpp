#include "engine/processor/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A network with lines of 48 kHz proportions and the given modulation increments and phases.
struct Network
{
    Zarv::ReverbState state;
    Zarv::ReverbBlock block;

    Network (const std::array<float, 8>& increments, const std::array<float, 8>& phases)
    {
        constexpr std::array<float, 8> lengths{1996.0f, 2493.0f, 2762.0f, 2937.0f,
                                               3568.0f, 3985.0f, 4563.0f, 4912.0f};
        Zarv::resizeDelayLine (state.preDelay, 5284);
        for (size_t m = 0; m < 8; ++m)
        {
            Zarv::resizeDelayLine (state.lines[m], (int)lengths[m] + 68);
            block.length[m] = 0.8f * lengths[m];
            block.gain[m] = 0.9f;
        }
        block.increment = increments;
        state.phase = phases;
        block.damping = 0.5f;
        block.preDelay = 480.0f;
        block.wet = 0.5f;
        block.dry = 0.8f;
    }
};

struct PhaseCase
{
    const char* name;
    std::array<float, 8> increments;
    std::array<float, 8> phases;
};

class ReverbModulation : public ::testing::TestWithParam<PhaseCase>
{
};

// A rounded step that lies exactly halfway between two grid points of phases in [0.5, 1).
constexpr float kTieStep = 257.0f / 33554432.0f;
} // namespace

// The modulation phases carry on from block to block and decide where every later tap is read:
// however they are advanced, they must end where single steps of phase += increment (less one on
// reaching one) would leave them, through wraps, binade changes and halfway roundings.
TEST_P (ReverbModulation, PhasesEndWhereSingleStepsLeaveThem)
{
    const auto& c = GetParam();
    Network network (c.increments, c.phases);
    auto expected = c.phases;

    std::vector<float> left (512), right (512);
    for (int block = 0; block < 2000; ++block)
    {
        const int n = block % 7 == 3 ? 509 : 512; // now and then a block that is not whole chunks
        for (int i = 0; i < n; ++i)
        {
            left[(size_t)i] = 0.1f * std::sin (0.01f * (float)(block * 512 + i));
            right[(size_t)i] = -left[(size_t)i];
        }
        Zarv::runReverbNetwork (network.state, network.block, left.data(), right.data(), n);
        for (size_t m = 0; m < 8; ++m)
            for (int i = 0; i < n; ++i)
            {
                expected[m] += c.increments[m];
                if (expected[m] >= 1.0f)
                    expected[m] -= 1.0f;
            }
        for (size_t m = 0; m < 8; ++m)
            ASSERT_EQ (network.state.phase[m], expected[m]) << "line " << m << " after block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Steps, ReverbModulation,
    ::testing::Values (
        PhaseCase{"rates48k",
                  {0.37f / 48000.0f, 0.4181f / 48000.0f, 0.4662f / 48000.0f, 0.5143f / 48000.0f,
                   0.5624f / 48000.0f, 0.6105f / 48000.0f, 0.6586f / 48000.0f, 0.7067f / 48000.0f},
                  {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        PhaseCase{"nearWrapsAndBinades",
                  {0.37f / 44100.0f, 0.4181f / 44100.0f, 0.4662f / 96000.0f, 0.5143f / 96000.0f,
                   0.5624f / 8000.0f, 0.6105f / 8000.0f, 0.6586f / 192000.0f, 0.7067f / 192000.0f},
                  {0.99999f, 0.4999999f, 0.2499999f, 0.9999999f, 0.125f, 0.0001f, 0.5f, 0.0625f}},
        PhaseCase{"halfwaySteps",
                  {kTieStep, kTieStep, 3.0f * kTieStep, kTieStep * 0.5f, kTieStep, kTieStep, kTieStep * 2.0f,
                   kTieStep},
                  {0.5f, 0.75f, 0.5000001f, 0.2500001f, 0.9f, 0.6f, 0.2f, 0.7f}}),
    [] (const ::testing::TestParamInfo<PhaseCase>& info) { return std::string (info.param.name); });
