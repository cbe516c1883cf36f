#include "engine/processor/ReverbNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zarv
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr std::array<float, 8> kInjectionSign{1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f};
constexpr float kReadOffset = 8.0f;
constexpr float kModDepth = 6.0f;
constexpr float kHadamardNorm = 0.35355338f; // 1 / sqrt (8)
// The lines' signs in the left and right wet sums.
constexpr std::array<float, 8> kWetLeftSign{1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
constexpr std::array<float, 8> kWetRightSign{1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f};

// The modulation's phase offset of m radians, as a fraction of a turn.
float turnOffset (size_t m) noexcept
{
    return (float)m / kTwoPi;
}

// Taylor coefficients of sin x up to x^11: within 1e-7 on a quarter turn.
constexpr float kSin3 = -1.0f / 6.0f;
constexpr float kSin5 = 1.0f / 120.0f;
constexpr float kSin7 = -1.0f / 5040.0f;
constexpr float kSin9 = 1.0f / 362880.0f;
constexpr float kSin11 = -1.0f / 39916800.0f;

// sin (2 pi t) for t in [-0.5, 0.5): reflected into a quarter turn, then the series. The modulated
// reads need no more; the library call costs far more.
float sinOfTurn (float t) noexcept
{
    t = std::min (t, 0.5f - t);
    t = std::max (t, -0.5f - t);
    const float x = kTwoPi * t;
    const float x2 = x * x;
    return x * (1.0f + x2 * (kSin3 + x2 * (kSin5 + x2 * (kSin7 + x2 * (kSin9 + x2 * kSin11)))));
}

// In-place unnormalised 8-point Walsh-Hadamard transform in natural order.
void hadamard8 (std::array<float, 8>& y) noexcept
{
    for (int h = 1; h < 8; h *= 2)
        for (int i = 0; i < 8; ++i)
            if ((i & h) == 0)
            {
                const float a = y[(size_t)i];
                const float b = y[(size_t)(i + h)];
                y[(size_t)i] = a + b;
                y[(size_t)(i + h)] = a - b;
            }
}

// One sample at a time, line by line: the form every compiler gets, and the one taken when a line
// is too short for the fast reads.
float runPlain (ReverbState& state, const ReverbBlock& block, float* left, float* right, int n) noexcept
{
    float writtenPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        writeDelayLine (state.preDelay, (left[i] + right[i]) * 0.5f);
        const float q = readDelayLineWithin (state.preDelay, block.preDelay);

        std::array<float, 8> v;
        for (size_t m = 0; m < 8; ++m)
        {
            float turn = state.phase[m] + turnOffset (m); // below 2.2: truncation rounds down
            turn -= (float)(int)(turn + 0.5f);
            const float delay = block.length[m] + kReadOffset + kModDepth * sinOfTurn (turn);
            state.phase[m] += block.increment[m];
            state.phase[m] = state.phase[m] >= 1.0f ? state.phase[m] - 1.0f : state.phase[m];

            const float tap = readDelayLineWithin (state.lines[m], delay);
            state.lowpass[m] += (block.gain[m] * tap - state.lowpass[m]) * block.damping;
            v[m] = state.lowpass[m];
        }

        auto y = v;
        hadamard8 (y);
        float wetL = 0.0f, wetR = 0.0f;
        for (size_t m = 0; m < 8; ++m)
        {
            const float into = kHadamardNorm * y[m] + kInjectionSign[m] * q;
            writeDelayLine (state.lines[m], into);
            writtenPeak = std::max (writtenPeak, std::abs (into));
            wetL += kWetLeftSign[m] * v[m];
            wetR += kWetRightSign[m] * v[m];
        }
        left[i] = left[i] * block.dry + kHadamardNorm * wetL * block.wet;
        right[i] = right[i] * block.dry + kHadamardNorm * wetR * block.wet;
    }
    return writtenPeak;
}

#if defined(__GNUC__)
#define ZARV_VECTOR_INLINE __attribute__ ((always_inline)) inline
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int Int4 __attribute__ ((vector_size (16)));

ZARV_VECTOR_INLINE Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

ZARV_VECTOR_INLINE Float4 select (Int4 mask, Float4 yes, Float4 no) noexcept
{
    return (Float4)((mask & (Int4)yes) | (~mask & (Int4)no));
}

ZARV_VECTOR_INLINE Float4 sinOfTurn4 (Float4 t) noexcept
{
    const Float4 half = Float4{} + 0.5f;
    const Float4 above = half - t;
    t = select (t > above, above, t);
    const Float4 below = -half - t;
    t = select (t < below, below, t);
    const Float4 x = kTwoPi * t;
    const Float4 x2 = x * x;
    return x * (1.0f + x2 * (kSin3 + x2 * (kSin5 + x2 * (kSin7 + x2 * (kSin9 + x2 * kSin11)))));
}

// The modulation of four lines at their phases: sin (2 pi phase + m).
ZARV_VECTOR_INLINE Float4 wobble4 (Float4 phase, Float4 offset) noexcept
{
    Float4 turn = phase + offset; // below 2.2: truncation rounds down
    turn -= __builtin_convertvector(__builtin_convertvector(turn + 0.5f, Int4), Float4);
    return sinOfTurn4 (turn);
}

ZARV_VECTOR_INLINE void advancePhase4 (Float4& phase, Float4 increment) noexcept
{
    phase += increment;
    phase = select (phase >= 1.0f, phase - 1.0f, phase);
}

ZARV_VECTOR_INLINE Float4 sum4 (Float4 v) noexcept
{
    return v + __builtin_shufflevector (v, v, 2, 3, 0, 1);
}

// The Hadamard butterflies of spans 1 and 2 inside four lanes.
ZARV_VECTOR_INLINE Float4 butterflies4 (Float4 y) noexcept
{
    const Float4 sign1{1.0f, -1.0f, 1.0f, -1.0f};
    y = __builtin_shufflevector (y, y, 0, 0, 2, 2) + __builtin_shufflevector (y, y, 1, 1, 3, 3) * sign1;
    const Float4 sign2{1.0f, 1.0f, -1.0f, -1.0f};
    return __builtin_shufflevector (y, y, 0, 1, 0, 1) + __builtin_shufflevector (y, y, 2, 3, 2, 3) * sign2;
}

// Four lines side by side: their constants, positions and pointers.
struct LineGroup
{
    Float4 base, gain, increment, offset, size;
    Int4 writeIndex, sizeInt;
    float* buffer[4];
};

LineGroup groupOf (ReverbState& state, const ReverbBlock& block, size_t first) noexcept
{
    LineGroup g{};
    for (size_t k = 0; k < 4; ++k)
    {
        auto& line = state.lines[first + k];
        g.base[k] = block.length[first + k] + kReadOffset;
        g.gain[k] = block.gain[first + k];
        g.increment[k] = block.increment[first + k];
        g.offset[k] = turnOffset (first + k);
        g.size[k] = (float)line.buffer.size();
        g.sizeInt[k] = (int)line.buffer.size();
        g.writeIndex[k] = line.writeIndex;
        g.buffer[k] = line.buffer.data();
    }
    return g;
}

// The taps of four lines at the delays given, which the caller has checked to lie within the lines.
ZARV_VECTOR_INLINE void readGroup (LineGroup& g, Float4 delay, Float4& tap) noexcept
{
    Float4 pos = __builtin_convertvector(g.writeIndex, Float4) - delay;
    pos = select (pos < 0.0f, pos + g.size, pos);
    pos = select (pos >= g.size, pos - g.size, pos);
    const Int4 i = __builtin_convertvector(pos, Int4);
    const Int4 next = i + 1;
    const Int4 j = (next != g.sizeInt) & next;
    int at[4], after[4];
    std::memcpy (at, &i, sizeof at);
    std::memcpy (after, &j, sizeof after);
    // Built from scalars, not stored and loaded again: a vector load of four fresh scalar stores
    // would stall on store forwarding.
    const Float4 x0{g.buffer[0][at[0]], g.buffer[1][at[1]], g.buffer[2][at[2]], g.buffer[3][at[3]]};
    const Float4 x1{g.buffer[0][after[0]], g.buffer[1][after[1]], g.buffer[2][after[2]],
                    g.buffer[3][after[3]]};
    tap = x0 + (x1 - x0) * (pos - __builtin_convertvector(i, Float4));
}

// Writes four lines, a non-finite value as 0 like writeDelayLine, and advances them.
ZARV_VECTOR_INLINE void writeGroup (LineGroup& g, Float4 into) noexcept
{
    into = select ((into - into) == 0.0f, into, Float4{});
    int at[4];
    float values[4];
    std::memcpy (at, &g.writeIndex, sizeof at);
    std::memcpy (values, &into, sizeof values);
    for (int k = 0; k < 4; ++k)
        g.buffer[k][at[k]] = values[k];
    const Int4 next = g.writeIndex + 1;
    g.writeIndex = (next != g.sizeInt) & next;
}

// The modulation of four lines moves less than a hundredth of a turn in a segment of kSegment
// samples: its sine is taken at the segment's ends and followed in a straight line between them
// (within 2e-6 samples of delay), while the phases still advance sample by sample.
constexpr int kSegment = 16;

struct Modulation
{
    Float4 phase;  // at the end of the current segment
    Float4 wobble; // the sine at the sample about to be read
    Float4 slope;  // its change per sample in the current segment
};

Modulation startModulation (Float4 phase, const LineGroup& g) noexcept
{
    return {phase, wobble4 (phase, g.offset), Float4{}};
}

void startSegment (Modulation& mod, const LineGroup& g, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        advancePhase4 (mod.phase, g.increment);
    mod.slope = (wobble4 (mod.phase, g.offset) - mod.wobble) * (1.0f / (float)count);
}

// Whole segments may read their taps ahead of their samples when every delay is longer than one.
bool delaysExceedSegment (const ReverbBlock& block) noexcept
{
    for (size_t m = 0; m < 8; ++m)
        if (!(block.length[m] + kReadOffset - 2.0f * kModDepth > (float)(kSegment + 2)))
            return false;
    return true;
}

// The taps of one line for count (a multiple of 4, at most kSegment) samples at once, delays
// base + depth * (wobble + slope * k): the line's write index advances by one per sample, and
// since every delay exceeds the segment, nothing the segment writes is read in it.
void readLineSegment (const DelayLine& line, int writeIndex, float base, float wobble, float slope, int count,
                      float* taps) noexcept
{
    const int size = (int)line.buffer.size();
    const float* x = line.buffer.data();
    const Float4 sizeF = Float4{} + (float)size;
    const Int4 steps{0, 1, 2, 3};
    for (int k = 0; k < count; k += 4)
    {
        const Float4 at = __builtin_convertvector(steps + k, Float4);
        const Float4 delay = base + kModDepth * (wobble + slope * at);
        Int4 index = writeIndex + k + steps;
        index -= (index >= size) & size;
        Float4 pos = __builtin_convertvector(index, Float4) - delay;
        pos = select (pos < 0.0f, pos + sizeF, pos);
        pos = select (pos >= sizeF, pos - sizeF, pos);
        const Int4 i = __builtin_convertvector(pos, Int4);
        const Float4 fraction = pos - __builtin_convertvector(i, Float4);
        int at0[4];
        std::memcpy (at0, &i, sizeof at0);
        Float4 a, b;
        if (at0[3] == at0[0] + 3 && at0[3] + 1 < size) // four neighbours in a row, the usual case
        {
            a = load4 (x + at0[0]);
            b = load4 (x + at0[0] + 1);
        }
        else
        {
            const auto after = [size] (int j) { return j + 1 == size ? 0 : j + 1; };
            a = Float4{x[at0[0]], x[at0[1]], x[at0[2]], x[at0[3]]};
            b = Float4{x[after (at0[0])], x[after (at0[1])], x[after (at0[2])], x[after (at0[3])]};
        }
        const Float4 tap = a + (b - a) * fraction;
        std::memcpy (taps + k, &tap, sizeof tap);
    }
}

float runVector (ReverbState& state, const ReverbBlock& block, float* left, float* right, int n) noexcept
{
    LineGroup low = groupOf (state, block, 0), high = groupOf (state, block, 4);
    const Float4 phaseLow = load4 (state.phase.data()), phaseHigh = load4 (state.phase.data() + 4);
    Float4 lowpassLow = load4 (state.lowpass.data()), lowpassHigh = load4 (state.lowpass.data() + 4);
    const Float4 injectionLow = load4 (kInjectionSign.data()),
                 injectionHigh = load4 (kInjectionSign.data() + 4);
    const Float4 leftLow = load4 (kWetLeftSign.data()), leftHigh = load4 (kWetLeftSign.data() + 4);
    const Float4 rightLow = load4 (kWetRightSign.data()), rightHigh = load4 (kWetRightSign.data() + 4);
    Float4 writtenPeak{};

    Modulation modLow = startModulation (phaseLow, low), modHigh = startModulation (phaseHigh, high);
    const bool readsBatched = delaysExceedSegment (block);
    bool batched = false;
    float taps[8][kSegment];
    for (int i = 0; i < n; ++i)
    {
        if (i % kSegment == 0)
        {
            const int count = std::min (kSegment, n - i);
            startSegment (modLow, low, count);
            startSegment (modHigh, high, count);
            batched = readsBatched && count == kSegment;
            if (batched)
            {
                for (int m = 0; m < 4; ++m)
                {
                    readLineSegment (state.lines[(size_t)m], low.writeIndex[m], low.base[m], modLow.wobble[m],
                                     modLow.slope[m], count, taps[m]);
                    readLineSegment (state.lines[(size_t)m + 4], high.writeIndex[m], high.base[m],
                                     modHigh.wobble[m], modHigh.slope[m], count, taps[m + 4]);
                }
                modLow.wobble += modLow.slope * (float)count;
                modHigh.wobble += modHigh.slope * (float)count;
            }
        }
        Float4 tapLow, tapHigh;
        if (batched)
        {
            const int k = i % kSegment;
            tapLow = Float4{taps[0][k], taps[1][k], taps[2][k], taps[3][k]};
            tapHigh = Float4{taps[4][k], taps[5][k], taps[6][k], taps[7][k]};
        }
        else
        {
            readGroup (low, low.base + kModDepth * modLow.wobble, tapLow);
            readGroup (high, high.base + kModDepth * modHigh.wobble, tapHigh);
            modLow.wobble += modLow.slope;
            modHigh.wobble += modHigh.slope;
        }

        writeDelayLine (state.preDelay, (left[i] + right[i]) * 0.5f);
        const float q = readDelayLineWithin (state.preDelay, block.preDelay);

        lowpassLow += (low.gain * tapLow - lowpassLow) * block.damping;
        lowpassHigh += (high.gain * tapHigh - lowpassHigh) * block.damping;

        const Float4 y0 = butterflies4 (lowpassLow), y1 = butterflies4 (lowpassHigh);
        const Float4 intoLow = kHadamardNorm * (y0 + y1) + injectionLow * q;
        const Float4 intoHigh = kHadamardNorm * (y0 - y1) + injectionHigh * q;
        writeGroup (low, intoLow);
        writeGroup (high, intoHigh);
        const Float4 magnitude = (Float4)((Int4)intoLow & 0x7fffffff);
        const Float4 magnitudeHigh = (Float4)((Int4)intoHigh & 0x7fffffff);
        writtenPeak = select (writtenPeak < magnitude, magnitude, writtenPeak);
        writtenPeak = select (writtenPeak < magnitudeHigh, magnitudeHigh, writtenPeak);

        const Float4 wetL = sum4 (lowpassLow * leftLow + lowpassHigh * leftHigh);
        const Float4 wetR = sum4 (lowpassLow * rightLow + lowpassHigh * rightHigh);
        left[i] = left[i] * block.dry + kHadamardNorm * (wetL[0] + wetL[1]) * block.wet;
        right[i] = right[i] * block.dry + kHadamardNorm * (wetR[0] + wetR[1]) * block.wet;
    }

    for (size_t k = 0; k < 4; ++k)
    {
        state.phase[k] = modLow.phase[k];
        state.phase[k + 4] = modHigh.phase[k];
        state.lowpass[k] = lowpassLow[k];
        state.lowpass[k + 4] = lowpassHigh[k];
        state.lines[k].writeIndex = low.writeIndex[k];
        state.lines[k + 4].writeIndex = high.writeIndex[k];
    }
    float peak = 0.0f;
    for (int k = 0; k < 4; ++k)
        peak = std::max (peak, writtenPeak[k]);
    return peak;
}
#endif
} // namespace

float runReverbNetwork (ReverbState& state, const ReverbBlock& block, float* left, float* right,
                        int n) noexcept
{
    // The fast reads take one wrap at most: every modulated delay must lie within its line.
    for (size_t m = 0; m < 8; ++m)
    {
        const float size = (float)state.lines[m].buffer.size();
        const float reach = block.length[m] + kReadOffset + 2.0f * kModDepth;
        if (!(state.lines[m].buffer.size() >= 2 && reach < size && reach > -size))
            return runPlain (state, block, left, right, n);
    }
#if defined(__GNUC__)
    return runVector (state, block, left, right, n);
#else
    return runPlain (state, block, left, right, n);
#endif
}

} // namespace Zarv
