/*
 * Checks the delay line's fractional read together with its write, resize and clear. The read
 * tests use a fixed eight-slot line where the read position is writeIndex minus the delay, wrapped
 * into the buffer and linearly interpolated between neighbouring slots. The remaining tests drive
 * resizeDelayLine, writeDelayLine and readDelayLine in sequence. They also cover non-finite input,
 * empty lines and one-slot lines.
 */
#include "engine/processor/DelayLine.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Eight slots holding 1 .. 8, the next write going to slot 3.
Zarv::DelayLine countingLine()
{
    Zarv::DelayLine line;
    // Slot values equal index + 1, so each expected read names its slot: the read position is 3 -
    // delay, wrapped modulo 8.
    line.buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    line.writeIndex = 3;
    return line;
}

struct Read
{
    float delay;
    float expected;
};

using DelayLineRead = testing::TestWithParam<Read>;

TEST_P (DelayLineRead, InterpolatesAndWrapsInsideTheLine)
{
    const auto [delay, expected] = GetParam();
    EXPECT_FLOAT_EQ (Zarv::readDelayLine (countingLine(), delay), expected) << "delay " << delay;
}

// For example, a delay of 3.5 gives position -0.5, wrapped to 7.5, halfway between slot 7 (8) and
// slot 0 (1), so 4.5; a delay of -7 gives 10, wrapped to slot 2, which holds 3.
INSTANTIATE_TEST_SUITE_P (Reads, DelayLineRead,
                          testing::Values (Read{1.0f, 3.0f},   // the previous sample
                                           Read{0.5f, 3.5f},   // halfway to the write slot
                                           Read{3.0f, 1.0f},   // the first slot
                                           Read{3.5f, 4.5f},   // between the last and the first slot
                                           Read{4.0f, 8.0f},   // wrapped to the last slot
                                           Read{0.0f, 4.0f},   // the oldest sample
                                           Read{8.0f, 4.0f},   // a whole length back
                                           Read{11.0f, 1.0f},  // more than a length back
                                           Read{-2.0f, 6.0f},  // a negative delay wraps forwards
                                           Read{-7.0f, 3.0f},  // past the end
                                           Read{-13.0f, 1.0f}, // past the end by more than a length
                                           Read{kNaN, 1.0f},   // non-finite delays read the first slot
                                           Read{kInf, 1.0f}, Read{-kInf, 1.0f}),
                          [] (const auto& info)
                          { return "delay" + ZarvTest::numberName (info.param.delay); });

TEST (DelayLine, AbsurdDelaysStillReadAStoredValue)
{
    // Delays far beyond the buffer's size, up to the float limit, must still wrap onto stored
    // slots, so the read lies between the smallest and largest stored values.
    for (const float delay : {1.0e30f, -1.0e30f, std::numeric_limits<float>::max(), -3.0e9f, 123456.7f})
    {
        const float value = Zarv::readDelayLine (countingLine(), delay);
        EXPECT_GE (value, 1.0f) << "delay " << delay;
        EXPECT_LE (value, 8.0f) << "delay " << delay;
    }
}

TEST (DelayLine, ReadAfterWriteGivesTheSampleJustWritten)
{
    Zarv::DelayLine line;
    Zarv::resizeDelayLine (line, 4);
    for (int i = 1; i <= 6; ++i)
    {
        // A write stores at writeIndex and then advances it, so a delay of 1 reads back the value
        // just written.
        Zarv::writeDelayLine (line, (float)i);
        EXPECT_FLOAT_EQ (Zarv::readDelayLine (line, 1.0f), (float)i);
        // A delay of 4 in a 4-slot line reads the oldest slot: zero until four writes have filled
        // the line, then the value from three writes earlier, e.g. 1 after writing 4.
        EXPECT_FLOAT_EQ (Zarv::readDelayLine (line, 4.0f), i >= 4 ? (float)(i - 3) : 0.0f);
    }
    // Six writes into four slots wrap writeIndex to 6 mod 4 = 2.
    EXPECT_EQ (line.writeIndex, 2);
}

TEST (DelayLine, NonFiniteSamplesAreStoredAsSilence)
{
    Zarv::DelayLine line;
    Zarv::resizeDelayLine (line, 4);
    for (const float bad : {kNaN, kInf, -kInf})
    {
        // Each non-finite value is stored as 0, so reading it back one sample later gives silence.
        Zarv::writeDelayLine (line, bad);
        EXPECT_EQ (Zarv::readDelayLine (line, 1.0f), 0.0f);
    }
}

TEST (DelayLine, EmptyAndOneSlotLinesAreSafe)
{
    Zarv::DelayLine empty;
    // Writing to a line that was never resized leaves its buffer empty, and reads from it return
    // 0.
    Zarv::writeDelayLine (empty, 1.0f);
    EXPECT_TRUE (empty.buffer.empty());
    EXPECT_EQ (Zarv::readDelayLine (empty, 1.0f), 0.0f);

    Zarv::DelayLine single;
    Zarv::resizeDelayLine (single, 1);
    Zarv::writeDelayLine (single, 0.25f);
    // With one slot, every delay, whether fractional, negative or NaN, lands on the single stored
    // sample.
    for (const float delay : {0.0f, 0.5f, 1.0f, 7.25f, -3.0f, kNaN})
        EXPECT_FLOAT_EQ (Zarv::readDelayLine (single, delay), 0.25f);
}

TEST (DelayLine, ClearKeepsSizeAndWriteIndex)
{
    Zarv::DelayLine line;
    Zarv::resizeDelayLine (line, 5);
    EXPECT_EQ (line.buffer, std::vector<float> (5, 0.0f));
    EXPECT_EQ (line.writeIndex, 0);

    Zarv::writeDelayLine (line, 1.0f);
    Zarv::writeDelayLine (line, 2.0f);
    // Clearing zeroes the samples but leaves writeIndex at 2, where the two writes left it.
    Zarv::clearDelayLine (line);
    EXPECT_EQ (line.buffer, std::vector<float> (5, 0.0f));
    EXPECT_EQ (line.writeIndex, 2);
}

} // namespace
