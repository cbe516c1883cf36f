// The eight-lane kernels against the four-lane ones: the same samples and gains to the bit, at
// every length, with tails that are not a multiple of eight, and for every way a fade can be
// made up (the same cycle twice, cycles of different lengths, one half empty).
#include "engine/voices/WideKernels.h"
#include "engine/voices/ChannelMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zarv;

namespace
{
// Restores the default choice of kernels whatever the test's outcome.
struct NarrowKernels
{
    NarrowKernels() { allowWideKernels (false); }
    ~NarrowKernels() { allowWideKernels (true); }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

struct Cycle
{
    std::vector<float> left, right;

    Cycle (int log2Length, std::mt19937& random)
    {
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        const int n = log2Length > 0 ? 1 << log2Length : 0;
        for (int i = 0; i < n; ++i)
        {
            left.push_back (value (random));
            right.push_back (value (random));
        }
        if (n > 0)
        {
            left.push_back (left[0]);
            right.push_back (right[0]);
        }
    }

    CycleView view (int log2Length) const
    {
        return left.empty() ? CycleView{nullptr, nullptr, 0}
                            : CycleView{left.data(), right.data(), log2Length};
    }
};

struct FadeCase
{
    const char* name;
    int oldLog2; // 0: no cycle
    int newLog2;
    bool oneCycle; // the same stored cycle fades out and in
    int count;
    std::uint64_t step;
};

class CrossFadeForms : public ::testing::TestWithParam<FadeCase>
{
};

TEST_P (CrossFadeForms, WideAndNarrowPlayTheSameSamples)
{
    const auto& c = GetParam();
    std::mt19937 random (7);
    const Cycle old (c.oldLog2, random);
    const Cycle fresh (c.newLog2, random);
    std::vector<float> wOut (size_t (c.count)), wIn (size_t (c.count));
    for (int i = 0; i < c.count; ++i)
    {
        wIn[size_t (i)] = float (i + 1) / float (c.count);
        wOut[size_t (i)] = 1.0f - wIn[size_t (i)];
    }
    const CycleView outgoing = old.view (c.oldLog2);
    const CycleView incoming = c.oneCycle ? outgoing : fresh.view (c.newLog2);

    const auto play = [&] (std::uint64_t& phase)
    {
        std::vector<float> left (size_t (c.count), 0.25f), right (size_t (c.count), -0.5f);
        playCrossFade (outgoing, incoming, phase, c.step, wOut.data(), wIn.data(), 0.7f, left.data(),
                       right.data(), c.count);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };
    std::uint64_t widePhase = 0xFEDCBA9876543210ull;
    std::uint64_t narrowPhase = widePhase;
    const auto wide = play (widePhase);
    NarrowKernels narrow;
    const auto expected = play (narrowPhase);
    EXPECT_TRUE (sameBits (wide, expected));
    EXPECT_EQ (widePhase, narrowPhase);
}

std::string fadeName (const ::testing::TestParamInfo<FadeCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (
    Fades, CrossFadeForms,
    ::testing::Values (FadeCase{"twoCyclesOfOneLength", 9, 9, false, 128, 0x0123456789ABCDEFull},
                       FadeCase{"shortIntoLong", 5, 11, false, 128, 0x0040000000000001ull},
                       FadeCase{"longIntoShort", 11, 6, false, 128, 0x3000000000000007ull},
                       FadeCase{"oneCycleBothWays", 8, 8, true, 128, 0x0100000000000000ull},
                       FadeCase{"fadingOutOnly", 10, 0, false, 128, 0x0010000000000003ull},
                       FadeCase{"fadingInOnly", 0, 7, false, 128, 0x0777777777777777ull},
                       FadeCase{"oddTail", 9, 10, false, 45, 0x00F0F0F0F0F0F0F1ull}),
    fadeName);

TEST (MapGainForms, WideAndNarrowReadTheSameGains)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> gain (0.0f, 1.0f);
    std::uniform_real_distribution<float> row (0.0f, float (kChannelMapRows - 1));
    std::vector<float> rowGain (static_cast<size_t> (kChannelMapRows));
    for (auto& g : rowGain)
        g = gain (random);
    for (const int count : {1, 7, 8, 9, 255, 1023})
    {
        std::vector<float> rows (size_t (count) + 1);
        for (auto& r : rows)
            r = row (random);
        rows[1] = 0.0f; // both ends of the map
        rows[size_t (count)] = float (kChannelMapRows - 1);
        std::vector<float> wide (size_t (count) + 1), narrow (size_t (count) + 1);
        gainsAtRows (rowGain.data(), rows.data(), count, wide.data());
        {
            NarrowKernels narrowKernels;
            gainsAtRows (rowGain.data(), rows.data(), count, narrow.data());
        }
        EXPECT_TRUE (sameBits (wide, narrow)) << count << " partials";
    }
}

} // namespace
