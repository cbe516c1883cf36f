// The eight-lane kernels against the four-lane ones: the same samples and gains to the bit, at
// every length, with tails that are not a multiple of eight, and for every way a fade can be
// made up (the same cycle twice, cycles of different lengths, one half empty).
#include "engine/voices/WideKernels.h"
#include "engine/transform/XorShift32.h"
#include "engine/voices/ChannelMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Zarv;

namespace
{
// Restores the default choice of kernels whatever the test's outcome.
struct NarrowKernels
{
    NarrowKernels() { allowWideKernels (false); }
    // The destructor turns wide kernels back on, the default that tests running their wide pass
    // first depend on.
    ~NarrowKernels() { allowWideKernels (true); }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // memcmp compares bits, so +0 against -0, or differing NaNs, count as different where == would
    // not.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

struct Cycle
{
    std::vector<float> left, right;

    Cycle (int log2Length, std::mt19937& random)
    {
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        // log2Length 0 means no cycle at all, not a one-sample cycle; otherwise there are
        // 2^log2Length samples per channel, e.g. 9 gives 512.
        const int n = log2Length > 0 ? 1 << log2Length : 0;
        for (int i = 0; i < n; ++i)
        {
            left.push_back (value (random));
            right.push_back (value (random));
        }
        if (n > 0)
        {
            // Appends a sample equal to sample 0, so each vector holds length + 1 floats.
            left.push_back (left[0]);
            right.push_back (right[0]);
        }
    }

    CycleView view (int log2Length) const
    {
        // An empty cycle becomes a view with null pointers and 0, the form a missing half of a
        // fade takes.
        return left.empty() ? CycleView{nullptr, nullptr, 0}
                            : CycleView{left.data(), right.data(), log2Length};
    }

    // Left alone, for both channels, each with its gain.
    CycleView monoView (int log2Length, float gainLeft, float gainRight) const
    {
        // Both channel pointers refer to left; right is not read.
        return left.empty() ? CycleView{nullptr, nullptr, 0}
                            : CycleView{left.data(), left.data(), log2Length, gainLeft, gainRight};
    }
};

// The gains differ, one is negative and one is above 1, so a swapped or dropped gain changes the
// output.
constexpr float kMonoGainLeft = 0.35f, kMonoGainRight = -1.25f;

struct FadeCase
{
    const char* name;
    int oldLog2; // 0: no cycle
    int newLog2;
    bool oneCycle; // the same stored cycle fades out and in
    int count;
    // Phase step passed to playCrossFade; the cases vary its high and low bits.
    std::uint64_t step;
    bool monoOld = false; // the cycle is stored once for both channels, with a gain for each
    bool monoNew = false;
};

CycleView viewFor (const Cycle& cycle, int log2Length, bool mono)
{
    return mono ? cycle.monoView (log2Length, kMonoGainLeft, kMonoGainRight) : cycle.view (log2Length);
}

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
    const CycleView outgoing = viewFor (old, c.oldLog2, c.monoOld);
    // oneCycle passes the very same view for both halves.
    const CycleView incoming = c.oneCycle ? outgoing : viewFor (fresh, c.newLog2, c.monoNew);

    const auto play = [&] (std::uint64_t& phase)
    {
        // Each channel starts nonzero, so the comparison also covers how the kernels combine with
        // what the buffer already holds.
        std::vector<float> left (size_t (c.count), 0.25f), right (size_t (c.count), -0.5f);
        playCrossFade (outgoing, incoming, phase, c.step, wOut.data(), wIn.data(), 0.7f, left.data(),
                       right.data(), c.count);
        // Right follows left in one vector, so a single bit comparison covers both channels.
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };
    // Both runs start from the same phase and must also leave it at the same value.
    std::uint64_t widePhase = 0xFEDCBA9876543210ull;
    std::uint64_t narrowPhase = widePhase;
    // The wide run comes first, while wide kernels are allowed; NarrowKernels then switches them
    // off until the test ends.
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

// oddTail uses 45 samples, five past a multiple of eight; fadingOutOnly and fadingInOnly pass log2
// 0, so one half is an empty view.
INSTANTIATE_TEST_SUITE_P (
    Fades, CrossFadeForms,
    ::testing::Values (FadeCase{"twoCyclesOfOneLength", 9, 9, false, 128, 0x0123456789ABCDEFull},
                       FadeCase{"shortIntoLong", 5, 11, false, 128, 0x0040000000000001ull},
                       FadeCase{"longIntoShort", 11, 6, false, 128, 0x3000000000000007ull},
                       FadeCase{"oneCycleBothWays", 8, 8, true, 128, 0x0100000000000000ull},
                       FadeCase{"fadingOutOnly", 10, 0, false, 128, 0x0010000000000003ull},
                       FadeCase{"fadingInOnly", 0, 7, false, 128, 0x0777777777777777ull},
                       FadeCase{"oddTail", 9, 10, false, 45, 0x00F0F0F0F0F0F0F1ull},
                       FadeCase{"monoIntoMono", 11, 11, false, 128, 0x0123456789ABCDEFull, true, true},
                       FadeCase{"stereoIntoMono", 9, 11, false, 128, 0x0040000000000001ull, false, true},
                       FadeCase{"monoIntoStereo", 10, 10, false, 45, 0x3000000000000007ull, true, false},
                       FadeCase{"monoOneCycleBothWays", 8, 8, true, 128, 0x0100000000000000ull, true}),
    fadeName);

// A cycle stored once with a gain per channel plays as the stereo cycle holding those products.
TEST (CrossFadeForms, MonoCyclePlaysAsItsStereoProduct)
{
    for (const bool wide : {true, false})
    {
        SCOPED_TRACE (wide ? "wide" : "narrow");
        std::mt19937 random (5);
        const Cycle old (10, random), fresh (11, random);
        // Right is copied from left and each channel is prescaled by its mono gain, giving the
        // stereo cycle the mono view should sound like.
        Cycle oldScaled = old, freshScaled = fresh;
        for (Cycle* scaled : {&oldScaled, &freshScaled})
        {
            scaled->right = scaled->left;
            for (auto& v : scaled->left)
                v *= kMonoGainLeft;
            for (auto& v : scaled->right)
                v *= kMonoGainRight;
        }
        // 101 samples leaves a tail of five past a multiple of eight.
        constexpr int count = 101;
        std::vector<float> wOut (count), wIn (count);
        for (int i = 0; i < count; ++i)
        {
            wIn[size_t (i)] = float (i + 1) / float (count);
            wOut[size_t (i)] = 1.0f - wIn[size_t (i)];
        }
        const auto play = [&] (const CycleView& outgoing, const CycleView& incoming)
        {
            std::vector<float> left (count, 0.0f), right (count, 0.0f);
            std::uint64_t phase = 0x0FEDCBA987654321ull;
            playCrossFade (outgoing, incoming, phase, 0x0123456789ABCDEFull, wOut.data(), wIn.data(), 0.7f,
                           left.data(), right.data(), count);
            left.insert (left.end(), right.begin(), right.end());
            return left;
        };
        NarrowKernels narrow;
        // NarrowKernels here only restores the default at scope exit; this call picks the form for
        // each pass.
        allowWideKernels (wide);
        const auto mono = play (old.monoView (10, kMonoGainLeft, kMonoGainRight),
                                fresh.monoView (11, kMonoGainLeft, kMonoGainRight));
        const auto stereo = play (oldScaled.view (10), freshScaled.view (11));
        // The check is within 1e-6 rather than to the bit, because the mono view applies the gain
        // during playback and the stereo copy before it.
        for (size_t i = 0; i < mono.size(); ++i)
            ASSERT_NEAR (mono[i], stereo[i], 1e-6f) << i;
    }
}

TEST (MapGainForms, WideAndNarrowReadTheSameGains)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> gain (0.0f, 1.0f);
    std::uniform_real_distribution<float> row (0.0f, float (kChannelMapRows - 1));
    std::vector<float> rowGain (static_cast<size_t> (kChannelMapRows));
    for (auto& g : rowGain)
        g = gain (random);
    // The counts sit just below, at and above a multiple of eight, plus two longer runs.
    for (const int count : {1, 7, 8, 9, 255, 1023})
    {
        std::vector<float> rows (size_t (count) + 1);
        for (auto& r : rows)
            r = row (random);
        // Element 0 is left random; for count 1 the next line overwrites this one, so only the top
        // row is pinned there.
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

namespace
{
constexpr float kSkipped = -1.0f;

// Noise levels between the harmonics of a random frame, some partials below the gain threshold
// and some not sounding at all, so that every branch of the level is taken.
std::vector<float> noiseLevelsOf (int count, int mult, bool throughMap)
{
    std::mt19937 random (13);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    // One harmonic is added past count/mult, e.g. count 1002 with mult 16 gives 63; the magnitude
    // array adds zero slots at index 0 and one beyond the last.
    const int harmonics = count / mult + 1;
    std::vector<float> magnitude (size_t (harmonics) + 2, 0.0f);
    for (int h = 1; h <= harmonics; ++h)
        magnitude[size_t (h)] = h % 5 == 0 ? 0.0f : value (random);
    std::vector<float> gains (size_t (count) + 1);
    for (auto& g : gains)
        g = value (random) < 0.2f ? 1.0e-6f : value (random);
    std::vector<float> level (size_t (count) + 1, 0.0f);
    std::vector<std::int32_t> drawIndex (size_t (count) + 1, 0);
    const int kept =
        noiseLevels (magnitude.data(), count, 1.0f / float (mult), 0.8f, throughMap ? gains.data() : nullptr,
                     1.0e-5f, kSkipped, level.data(), drawIndex.data());
    // The numbering of the kept partials travels with the levels, bit for bit.
    for (const auto number : drawIndex)
        level.push_back (float (number));
    // The kept count goes last, so one comparison covers levels, numbering and count.
    level.push_back (float (kept));
    return level;
}
} // namespace

TEST (NoiseForms, WideAndNarrowGiveTheSameLevels)
{
    for (const int mult : {1, 2, 16, 64})
        for (const bool throughMap : {false, true})
        {
            // 1000 + mult % 7 gives 1001 or 1002, never a multiple of eight.
            const int count = 1000 + mult % 7;
            const auto wide = noiseLevelsOf (count, mult, throughMap);
            NarrowKernels narrow;
            EXPECT_TRUE (sameBits (wide, noiseLevelsOf (count, mult, throughMap)))
                << "spacing 1/" << mult << (throughMap ? " through the map" : "");
        }
}

TEST (NoiseForms, WideAndNarrowAddTheSamePartials)
{
    constexpr int n = 2048;
    constexpr int count = 1021;
    std::mt19937 random (17);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    std::vector<float> level (size_t (count) + 1);
    std::vector<std::int32_t> drawIndex (size_t (count) + 1);
    int kept = 0;
    for (int k = 1; k <= count; ++k)
    {
        // Every third partial and the run 40 to 59 are skipped.
        level[size_t (k)] = k % 3 == 0 || (k >= 40 && k < 60) ? kSkipped : value (random);
        // drawIndex[k] counts the kept partials before k, e.g. k = 1 gets 0 and k = 4 gets 2,
        // since partial 3 is skipped.
        drawIndex[size_t (k)] = kept;
        kept += level[size_t (k)] != kSkipped ? 1 : 0;
    }
    // Full 32-bit draws: only their low 24 bits may count.
    std::vector<std::uint32_t> draws (2 * size_t (kept) + 2);
    // There are two entries per kept partial plus two, each a raw 32-bit value from mt19937.
    for (auto& draw : draws)
        draw = std::uint32_t (random());
    const auto spectrum = [&]
    {
        // Bins that start at -0 show whether a skipped partial leaves its bin untouched.
        std::vector<float> re (n, -0.0f), im (n, -0.0f);
        addNoisePartials (level.data(), draws.data(), drawIndex.data(), count, kSkipped, 0.6f, 0.3f,
                          re.data(), im.data(), n);
        re.insert (re.end(), im.begin(), im.end());
        return re;
    };
    const auto wide = spectrum();
    NarrowKernels narrow;
    EXPECT_TRUE (sameBits (wide, spectrum()));
}

TEST (NoiseForms, DrawsFollowTheGeneratorWhateverTheForm)
{
    // The counts straddle 16, 32 and 48, and include none at all; with 0 draws the returned state
    // must equal the seed.
    for (const int count : {0, 1, 17, 31, 32, 33, 47, 48, 2046})
    {
        // The scalar generator from the same seed supplies the sequence and the final state that
        // both forms must match.
        XorShift32 generator{0x9E3779B9u};
        std::vector<std::uint32_t> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back (generator.nextBits());
        for (const bool wide : {true, false})
        {
            allowWideKernels (wide);
            std::vector<std::uint32_t> draws (static_cast<size_t> (count));
            // drawRandom returns the generator state after its last draw.
            EXPECT_EQ (drawRandom (0x9E3779B9u, count, draws.data()), generator.state)
                << count << " draws, " << (wide ? "wide" : "narrow");
            EXPECT_EQ (draws, expected) << count << " draws, " << (wide ? "wide" : "narrow");
        }
        // The default is restored after each count because this test sets the form directly
        // instead of using NarrowKernels.
        allowWideKernels (true);
    }
}

TEST (HarmonicForms, WideAndNarrowInterpolateAndPackTheSameSpectrum)
{
    constexpr int harmonics = 253; // not a multiple of eight
    constexpr int n = 1024;
    std::mt19937 random (19);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    // Frames hold two floats per harmonic, while a, b and magnitude have harmonics + 1 entries.
    std::vector<float> frameA (2 * harmonics), frameB (2 * harmonics), gains (harmonics + 1);
    for (auto& x : frameA)
        x = value (random);
    for (auto& x : frameB)
        x = value (random);
    for (auto& g : gains)
        g = value (random) < -0.6f ? 1.0e-6f : std::abs (value (random));

    const auto spectrum = [&]
    {
        std::vector<float> a (harmonics + 1), b (harmonics + 1), magnitude (harmonics + 1);
        interpolateFrame (frameA.data(), frameB.data(), 0.37f, harmonics, a.data(), b.data(),
                          magnitude.data());
        std::vector<float> re (n, 0.0f), im (n, 0.0f);
        packStereoHarmonics (a.data(), b.data(), gains.data(), harmonics, 1.0e-5f, 0.9f, 0.4f, 0.6f,
                             re.data(), im.data(), n);
        // a, b, magnitude and im are appended after re, so one bit comparison covers both
        // interpolation and packing.
        for (auto* part : {&a, &b, &magnitude, &im})
            re.insert (re.end(), part->begin(), part->end());
        return re;
    };
    const auto wide = spectrum();
    NarrowKernels narrow;
    EXPECT_TRUE (sameBits (wide, spectrum()));
}

TEST (MapGainForms, WideAndNarrowReadTheSameColumnGains)
{
    std::mt19937 random (23);
    std::vector<std::uint8_t> column0 (kChannelMapRows), column1 (kChannelMapRows);
    for (auto& byte : column0)
        byte = std::uint8_t (random());
    for (auto& byte : column1)
        byte = std::uint8_t (random());
    std::vector<float> dbTable (256);
    for (int j = 0; j < 256; ++j)
        dbTable[size_t (j)] = j < 4 ? 0.0f : std::pow (10.0f, float (j - 255) / 100.0f);

    for (const auto& [first, last] :
         {std::pair{0, kChannelMapRows - 1}, std::pair{5, 17}, std::pair{180, 191}})
    {
        const auto gains = [&]
        {
            // The buffer is zero-filled, so the rows outside first..last are compared as well.
            std::vector<float> rowGain (kChannelMapRows, 0.0f);
            columnGains (column0.data(), column1.data(), dbTable.data(), 0.3f, first, last, rowGain.data());
            return rowGain;
        };
        const auto wide = gains();
        NarrowKernels narrow;
        EXPECT_TRUE (sameBits (wide, gains())) << "rows " << first << " to " << last;
    }
}
