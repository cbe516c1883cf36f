// A real cycle from its harmonics through a transform of half its length, against the plain sum
// of its harmonics in double, with either implementation of the transform.
#include "engine/transform/RealCycle.h"
#include "engine/transform/XorShift32.h"
#include "support/ScopedFftImplementation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Zarv::FftImplementation;
using Zarv::Testing::ScopedFftImplementation;

struct Harmonics
{
    std::vector<float> re, im; // index 0 unused
};

Harmonics randomHarmonics (int count, std::uint32_t seed)
{
    Harmonics h{std::vector<float> (size_t (count + 1), 0.0f), std::vector<float> (size_t (count + 1), 0.0f)};
    Zarv::XorShift32 random{seed};
    const auto next = [&random] { return float (2.0 * random.nextUniform() - 1.0); };
    for (int k = 1; k <= count; ++k)
    {
        h.re[size_t (k)] = next() / float (k);
        h.im[size_t (k)] = next() / float (k);
    }
    return h;
}

// y[t] = sum over k of 2 Re (X[k] e^(+2 pi i k t / n)), in double.
std::vector<double> directCycle (const Harmonics& h, int n)
{
    std::vector<double> y (size_t (n), 0.0);
    for (int t = 0; t < n; ++t)
        for (size_t k = 1; k < h.re.size(); ++k)
        {
            const double angle = 2.0 * M_PI * double ((k * size_t (t)) % size_t (n)) / double (n);
            y[size_t (t)] += 2.0 * (h.re[k] * std::cos (angle) - h.im[k] * std::sin (angle));
        }
    return y;
}

struct CycleCase
{
    int n;
    int count;
};

class RealCycle : public testing::TestWithParam<std::tuple<FftImplementation, CycleCase>>
{
};

TEST_P (RealCycle, MatchesThePlainSumOfItsHarmonics)
{
    const ScopedFftImplementation implementation (std::get<0> (GetParam()));
    const auto [n, count] = std::get<1> (GetParam());
    const auto harmonics = randomHarmonics (count, 0xBEEFu + std::uint32_t (n + count));
    const auto expected = directCycle (harmonics, n);
    double scale = 0.0;
    for (int k = 1; k <= count; ++k)
        scale += std::hypot (harmonics.re[size_t (k)], harmonics.im[size_t (k)]);
    const double tolerance = 1e-6 * (2.0 * scale + 1.0) * std::log2 (double (n));

    // One float past the cycle on each side shows that nothing else is written; an odd start
    // shows that the output need not be aligned.
    for (const int offset : {1, 4})
    {
        std::vector<float> out (size_t (n + offset + 1), 7.0f);
        Zarv::fftRealCycle (harmonics.re.data(), harmonics.im.data(), count, out.data() + offset, n);
        EXPECT_EQ (out[size_t (offset - 1)], 7.0f);
        EXPECT_EQ (out[size_t (offset + n)], 7.0f);
        for (int t = 0; t < n; ++t)
            ASSERT_NEAR (out[size_t (offset + t)], expected[size_t (t)], tolerance) << "sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sizes, RealCycle,
    testing::Combine (testing::Values (FftImplementation::library, FftImplementation::own),
                      testing::Values (CycleCase{8, 1}, CycleCase{32, 0}, CycleCase{32, 7},
                                       CycleCase{256, 33}, CycleCase{1024, 255}, CycleCase{2048, 256},
                                       CycleCase{2048, 511})),
    [] (const auto& info)
    {
        const auto c = std::get<1> (info.param);
        return std::string (Zarv::Testing::implementationName (std::get<0> (info.param))) + "_" +
               std::to_string (c.n) + "points_" + std::to_string (c.count) + "harmonics";
    });

TEST (RealCycleLimits, SizesAndCountsItCannotServeTouchNothing)
{
    const auto harmonics = randomHarmonics (600, 3u);
    const CycleCase refused[] = {{4, 0}, {12, 1}, {4096, 10}, {2048, 512}, {64, 16}, {64, -1}};
    for (const auto& c : refused)
    {
        std::vector<float> out (4096, 7.0f);
        Zarv::fftRealCycle (harmonics.re.data(), harmonics.im.data(), c.count, out.data(), c.n);
        EXPECT_EQ (out, std::vector<float> (4096, 7.0f)) << c.n << " points, " << c.count << " harmonics";
    }
}

} // namespace
