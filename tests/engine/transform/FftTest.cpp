/*
 * Checks Zarv::fft and its variants against a double-precision direct DFT with the positive
 * exponent, under both the library and own implementations chosen through ScopedFftImplementation.
 * Besides accuracy, the tests pin down exact contracts. Sizes other than powers of two from 2 to
 * 2048 leave the arrays untouched. The fixed-size, out-of-place, quarter-band and misaligned forms
 * must give the very bits of the general transform. The own implementation must match plain
 * radix-2 butterflies bit for bit. The last tests check that the library is the default and the
 * contents of the shared bit-reversal and twiddle tables.
 */
#include "engine/transform/Fft.h"
#include "support/CaseNames.h"
#include "support/ScopedFftImplementation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Zarv::FftImplementation;
using Zarv::Testing::implementationName;
using Zarv::Testing::ScopedFftImplementation;

// Every parameterised test runs under both implementations.
constexpr FftImplementation kImplementations[] = {FftImplementation::library, FftImplementation::own};

// Real and imaginary parts live in separate arrays, the split form that Zarv::fft takes.
struct Signal
{
    std::vector<float> re, im;
};

// Fills a signal from a xorshift generator, so each seed gives the same values on every run; a
// zero seed would stay zero, and the seeds used here are never zero.
Signal randomSignal (int n, std::uint32_t seed)
{
    Signal s{std::vector<float> (size_t (n)), std::vector<float> (size_t (n))};
    std::uint32_t x = seed;
    const auto next = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low 24 bits over 2^24 give a value in [0, 1), which is then mapped to [-1, 1).
        return float (x & 0xFFFFFF) / 16777216.0f * 2.0f - 1.0f;
    };
    for (int i = 0; i < n; ++i)
    {
        s.re[size_t (i)] = next();
        s.im[size_t (i)] = next();
    }
    return s;
}

// X[k] = sum x[n] e^(+2 pi i k n / N), in double.
std::vector<std::complex<double>> directDft (const Signal& s)
{
    const auto n = s.re.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t)
        {
            // Reducing k*t modulo n keeps the angle below 2 pi: for n = 2048 and k = t = 2047 the
            // product 4190209 leaves 1, so the angle is 2 pi / 2048 rather than a large multiple
            // of it.
            const double angle = 2.0 * M_PI * double ((k * t) % n) / double (n);
            out[k] += std::complex<double> (s.re[t], s.im[t]) * std::polar (1.0, angle);
        }
    return out;
}

class FftSize : public testing::TestWithParam<std::tuple<FftImplementation, int>>
{
};

TEST_P (FftSize, MatchesDirectDft)
{
    // The chosen implementation holds for this test and is put back when the scope ends, as the
    // default check further down relies on.
    const ScopedFftImplementation implementation (std::get<0> (GetParam()));
    const int n = std::get<1> (GetParam());
    auto signal = randomSignal (n, 0x1234567u + std::uint32_t (n));
    const auto expected = directDft (signal);
    Zarv::fft (signal.re.data(), signal.im.data(), n);

    // Float rounding grows with the number of passes and the size of the sums.
    const double tolerance = 1e-6 * std::sqrt (double (n)) * (std::log2 (double (n)) + 1.0) * 4.0;
    // For 1024 points the tolerance is 1e-6 * 32 * 11 * 4, about 0.0014.
    for (int k = 0; k < n; ++k)
    {
        ASSERT_NEAR (signal.re[size_t (k)], expected[size_t (k)].real(), tolerance) << "bin " << k;
        ASSERT_NEAR (signal.im[size_t (k)], expected[size_t (k)].imag(), tolerance) << "bin " << k;
    }
}

// Each test name joins the implementation name and the size.
INSTANTIATE_TEST_SUITE_P (Sizes, FftSize,
                          testing::Combine (testing::ValuesIn (kImplementations),
                                            testing::Values (1, 2, 4, 8, 64, 128, 256, 512, 1024, 2048)),
                          [] (const auto& info)
                          {
                              return std::string (implementationName (std::get<0> (info.param))) + "_" +
                                     std::to_string (std::get<1> (info.param)) + "points";
                          });

// The contracts every implementation keeps.
class FftImplementations : public testing::TestWithParam<FftImplementation>
{
protected:
    // Built with each test, so the chosen implementation holds through the whole test body.
    const ScopedFftImplementation implementation{GetParam()};
};

INSTANTIATE_TEST_SUITE_P (Both, FftImplementations, testing::ValuesIn (kImplementations),
                          [] (const auto& info) { return std::string (implementationName (info.param)); });

// For two points the transform is x0 + x1 and x0 - x1, exact in float: re 3 + 1 and 3 - 1, im -2 +
// 5 and -2 - 5.
TEST_P (FftImplementations, SizeTwoGivesSumAndDifference)
{
    float re[] = {3.0f, 1.0f};
    float im[] = {-2.0f, 5.0f};
    Zarv::fft (re, im, 2);
    EXPECT_EQ (re[0], 4.0f);
    EXPECT_EQ (re[1], 2.0f);
    EXPECT_EQ (im[0], 3.0f);
    EXPECT_EQ (im[1], -7.0f);
}

TEST_P (FftImplementations, SizeOneAndInvalidSizesLeaveTheArrays)
{
    // The arrays are 4096 long, so any write for these sizes would land inside them and show as a
    // changed value.
    for (const int n : {1, 0, -4, 3, 12, 4096})
    {
        std::vector<float> re (4096, 0.25f), im (4096, -0.5f);
        Zarv::fft (re.data(), im.data(), n);
        EXPECT_EQ (re, std::vector<float> (4096, 0.25f)) << n;
        EXPECT_EQ (im, std::vector<float> (4096, -0.5f)) << n;
    }
}

TEST_P (FftImplementations, SineCycleGivesPositiveImaginaryBinOne)
{
    // With the positive exponent a sine cycle lands as +N/2 in im[1], so analysis reads b_1 directly.
    constexpr int n = 64;
    std::vector<float> re (n), im (n, 0.0f);
    for (int i = 0; i < n; ++i)
        re[size_t (i)] = float (std::sin (2.0 * M_PI * i / n));
    Zarv::fft (re.data(), im.data(), n);
    EXPECT_NEAR (re[1], 0.0f, 1e-4f);
    EXPECT_NEAR (im[1], n / 2.0f, 1e-4f);
    EXPECT_NEAR (im[n - 1], -n / 2.0f, 1e-4f);
}

// Names a fixed-size transform, gives its size, and points to the function that runs it in place.
struct FixedSize
{
    const char* name;
    int n;
    void (*transform) (float*, float*);
};

class FixedSizeFft : public testing::TestWithParam<std::tuple<FftImplementation, FixedSize>>
{
};

// The fixed-size forms must give the very bits of the general one, not just close values.
TEST_P (FixedSizeFft, EqualsTheGeneralTransformExactly)
{
    const ScopedFftImplementation implementation (std::get<0> (GetParam()));
    const auto& c = std::get<1> (GetParam());
    auto general = randomSignal (c.n, 99u);
    auto fixed = general;
    Zarv::fft (general.re.data(), general.im.data(), c.n);
    c.transform (fixed.re.data(), fixed.im.data());
    EXPECT_EQ (fixed.re, general.re);
    EXPECT_EQ (fixed.im, general.im);
}

INSTANTIATE_TEST_SUITE_P (Variants, FixedSizeFft,
                          testing::Combine (testing::ValuesIn (kImplementations),
                                            testing::Values (FixedSize{"fft512", 512, Zarv::fft512},
                                                             FixedSize{"fft2048", 2048, Zarv::fft2048})),
                          [] (const auto& info)
                          {
                              return std::string (implementationName (std::get<0> (info.param))) + "_" +
                                     std::get<1> (info.param).name;
                          });

// The butterflies in their plainest form, reading the twiddles of the full-size table at j * step.
void plainFft (float* re, float* im, int n)
{
    // m is log2 of n, found by counting up: 8 gives 3.
    int m = 0;
    while ((1 << m) < n)
        ++m;
    const auto& table = Zarv::fftTables()[size_t (m)];
    // Bit-reversal reordering; swapping only when i is below its partner moves each pair once.
    for (int i = 0; i < n; ++i)
        if (i < table.bitReverse[size_t (i)])
        {
            std::swap (re[i], re[table.bitReverse[size_t (i)]]);
            std::swap (im[i], im[table.bitReverse[size_t (i)]]);
        }
    for (int len = 2; len <= n; len *= 2)
    {
        // step maps this stage's twiddle index into the full-size table: with n = 8 and len = 4,
        // step is 2, so j = 1 reads entry 2, the angle 2 pi * 2 / 8.
        const int half = len / 2, step = n / len;
        for (int s = 0; s < n; s += len)
            for (int j = 0; j < half; ++j)
            {
                const float c = table.cosines[size_t (j * step)], d = table.sines[size_t (j * step)];
                const float xr = re[s + j + half], xi = im[s + j + half];
                // Multiplies the lower input by cos + i sin of a positive angle, matching the
                // positive exponent.
                const float tr = c * xr - d * xi, ti = d * xr + c * xi;
                // The lower output is written first because it needs the upper value before that
                // changes.
                re[s + j + half] = re[s + j] - tr;
                im[s + j + half] = im[s + j] - ti;
                re[s + j] += tr;
                im[s + j] += ti;
            }
    }
}

// Equality bit for bit means the own implementation must do the same float operations in the same
// order as these butterflies.
TEST (Fft, OwnImplementationEqualsThePlainButterfliesBitForBit)
{
    const ScopedFftImplementation own (FftImplementation::own);
    for (int n = 2; n <= 2048; n *= 2)
    {
        auto fast = randomSignal (n, 7u + std::uint32_t (n));
        auto plain = fast;
        Zarv::fft (fast.re.data(), fast.im.data(), n);
        plainFft (plain.re.data(), plain.im.data(), n);
        EXPECT_EQ (fast.re, plain.re) << n;
        EXPECT_EQ (fast.im, plain.im) << n;
    }
}

TEST_P (FftImplementations, OutOfPlaceVariantsLeaveTheInputAndGiveTheSameValues)
{
    using OutOfPlace = void (*) (const float*, const float*, float*, float*, int);
    struct Variant
    {
        const char* name;
        OutOfPlace transform;
        bool quarterBand; // input zero in bins n/4 .. 3n/4
    };
    const Variant variants[] = {{"fft", Zarv::fft, false}, {"fftQuarterBand", Zarv::fftQuarterBand, true}};
    for (const auto& variant : variants)
        for (int n = 2; n <= 2048; n *= 2)
        {
            auto input = randomSignal (n, 31u + std::uint32_t (n));
            // Below 8 points the band is not zeroed; for 8 points indices 2 to 5 are zeroed.
            if (variant.quarterBand && n >= 8)
                for (int k = n / 4; k < n - n / 4; ++k)
                    input.re[size_t (k)] = input.im[size_t (k)] = 0.0f;
            auto expected = input;
            Zarv::fft (expected.re.data(), expected.im.data(), n);

            // A copy of the input shows afterwards that the transform did not write to it.
            const auto kept = input;
            std::vector<float> outRe (static_cast<size_t> (n)), outIm (static_cast<size_t> (n));
            variant.transform (input.re.data(), input.im.data(), outRe.data(), outIm.data(), n);
            EXPECT_EQ (outRe, expected.re) << variant.name << " " << n;
            EXPECT_EQ (outIm, expected.im) << variant.name << " " << n;
            EXPECT_EQ (input.re, kept.re) << variant.name << " " << n;
            EXPECT_EQ (input.im, kept.im) << variant.name << " " << n;
        }
}

// Callers hand over arrays of any alignment; the library's plans need theirs, so others take a
// detour that must not change a bit of the result.
TEST_P (FftImplementations, ArraysOfAnyAlignmentGiveTheSameValues)
{
    for (int n = 2; n <= 2048; n *= 2)
    {
        const auto input = randomSignal (n, 57u + std::uint32_t (n));
        auto expected = input;
        Zarv::fft (expected.re.data(), expected.im.data(), n);

        // Offsets of one to three floats move the arrays 4, 8 or 12 bytes off the start of the
        // vector's storage.
        for (const int offset : {1, 2, 3})
        {
            std::vector<float> re (size_t (n + offset)), im (size_t (n + offset));
            std::vector<float> outRe (size_t (n + offset)), outIm (size_t (n + offset));
            std::copy (input.re.begin(), input.re.end(), re.begin() + offset);
            std::copy (input.im.begin(), input.im.end(), im.begin() + offset);
            // Both input and output are misaligned here, out of place.
            Zarv::fft (re.data() + offset, im.data() + offset, outRe.data() + offset, outIm.data() + offset,
                       n);
            EXPECT_TRUE (std::equal (expected.re.begin(), expected.re.end(), outRe.begin() + offset))
                << n << " points, offset " << offset;
            EXPECT_TRUE (std::equal (expected.im.begin(), expected.im.end(), outIm.begin() + offset))
                << n << " points, offset " << offset;

            // Only the output misaligned, then the transform in place on misaligned arrays.
            Zarv::fft (input.re.data(), input.im.data(), outRe.data() + offset, outIm.data() + offset, n);
            EXPECT_TRUE (std::equal (expected.re.begin(), expected.re.end(), outRe.begin() + offset)) << n;
            Zarv::fft (re.data() + offset, im.data() + offset, n);
            EXPECT_TRUE (std::equal (expected.re.begin(), expected.re.end(), re.begin() + offset)) << n;
            EXPECT_TRUE (std::equal (expected.im.begin(), expected.im.end(), im.begin() + offset)) << n;
        }
    }
}

// The interleaved form: the same transform to float rounding, its input kept, at any alignment;
// sizes it does not serve touch nothing.
TEST_P (FftImplementations, InterleavedFormMatchesTheDirectDftAtAnyAlignment)
{
    // In the interleaved form each point is a real value followed by its imaginary value, so the
    // arrays hold 2n floats.
    for (int n = 2; n <= 2048; n *= 2)
    {
        const auto signal = randomSignal (n, 91u + std::uint32_t (n));
        const auto expected = directDft (signal);
        const double tolerance = 1e-6 * std::sqrt (double (n)) * (std::log2 (double (n)) + 1.0) * 4.0;
        std::vector<float> aligned;
        for (const int offset : {0, 1, 3})
        {
            // The output starts at zero so that a missed write shows as a wrong bin.
            std::vector<float> in (size_t (2 * n + offset)), out (size_t (2 * n + offset), 0.0f);
            for (int i = 0; i < n; ++i)
            {
                in[size_t (offset + 2 * i)] = signal.re[size_t (i)];
                in[size_t (offset + 2 * i + 1)] = signal.im[size_t (i)];
            }
            const auto kept = in;
            Zarv::fftInterleaved (in.data() + offset, out.data() + offset, n);
            EXPECT_EQ (in, kept) << n;
            for (int k = 0; k < n; ++k)
            {
                ASSERT_NEAR (out[size_t (offset + 2 * k)], expected[size_t (k)].real(), tolerance)
                    << n << " " << k;
                ASSERT_NEAR (out[size_t (offset + 2 * k + 1)], expected[size_t (k)].imag(), tolerance)
                    << n << " " << k;
            }
            // Results at offsets 1 and 3 must match the aligned run bit for bit, not just within
            // tolerance.
            const std::vector<float> values (out.begin() + offset, out.end());
            if (offset == 0)
                aligned = values;
            else
                EXPECT_EQ (values, aligned) << n << " points, offset " << offset;
        }
    }
    for (const int n : {0, 3, 12, 4096})
    {
        // 8192 floats is 4096 interleaved points, room for any write these sizes could make.
        std::vector<float> in (8192, 0.25f), out (8192, -0.5f);
        Zarv::fftInterleaved (in.data(), out.data(), n);
        EXPECT_EQ (out, std::vector<float> (8192, -0.5f)) << n;
    }
}

TEST (Fft, TheLibraryServesUnlessTheOwnTransformIsChosen)
{
    // The library is the default, and leaving the scope restores it.
    EXPECT_EQ (Zarv::fftImplementation(), FftImplementation::library);
    {
        const ScopedFftImplementation own (FftImplementation::own);
        EXPECT_EQ (Zarv::fftImplementation(), FftImplementation::own);
    }
    EXPECT_EQ (Zarv::fftImplementation(), FftImplementation::library);
}

TEST (FftTables, HoldBitReversalAndTwiddlesPerSize)
{
    const auto& tables = Zarv::fftTables();
    // Every call returns the same table object.
    EXPECT_EQ (&tables, &Zarv::fftTables());
    // Order 0, a single point, has no tables.
    EXPECT_TRUE (tables[0].bitReverse.empty());
    EXPECT_TRUE (tables[0].cosines.empty());
    EXPECT_TRUE (tables[0].sines.empty());

    // For 8 points index 1, binary 001, maps to 100, which is 4.
    EXPECT_EQ (tables[3].bitReverse, (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
    for (int m = 1; m <= Zarv::kMaxFftOrder; ++m)
    {
        const int n = 1 << m;
        const auto& t = tables[size_t (m)];
        ASSERT_EQ (t.bitReverse.size(), size_t (n));
        // Only the first half of the circle is kept: n / 2 cosines and n / 2 sines per size.
        ASSERT_EQ (t.cosines.size(), size_t (n / 2));
        ASSERT_EQ (t.sines.size(), size_t (n / 2));
        for (int j = 0; j < n / 2; ++j)
        {
            const double angle = 6.283185307179586 * j / n;
            // Each entry must equal the double-precision cosine or sine rounded to float, exactly.
            ASSERT_EQ (t.cosines[size_t (j)], float (std::cos (angle)));
            ASSERT_EQ (t.sines[size_t (j)], float (std::sin (angle)));
        }
        // Bit reversal undoes itself: applying it twice gives back i.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (t.bitReverse[size_t (t.bitReverse[size_t (i)])], i);
    }
}

} // namespace
