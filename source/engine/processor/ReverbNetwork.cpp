#include "engine/processor/ReverbNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// The modulation constants of four lines side by side.
struct LineGroup
{
    Float4 base, increment, offset;
};

LineGroup groupOf (const ReverbBlock& block, size_t first) noexcept
{
    LineGroup g{};
    for (size_t k = 0; k < 4; ++k)
    {
        g.base[k] = block.length[first + k] + kReadOffset;
        g.increment[k] = block.increment[first + k];
        g.offset[k] = turnOffset (first + k);
    }
    return g;
}

ZARV_VECTOR_INLINE bool allBelowOne (Float4 v) noexcept
{
    const Int4 below = v < 1.0f;
    return (below[0] & below[1] & below[2] & below[3]) != 0;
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

// Moves both groups' phases to the end of a segment of count samples. A phase can wrap only once
// in tens of thousands of samples; while none can, the plain sums are the same values, without
// the wrap test in the chain of additions.
void startSegments (Modulation& low, Modulation& high, const LineGroup& gLow, const LineGroup& gHigh,
                    int count) noexcept
{
    const float steps = (float)(count + 1);
    constexpr float margin = 1.0e-5f; // far above the rounding of count additions
    if (allBelowOne (low.phase + gLow.increment * steps + margin) &&
        allBelowOne (high.phase + gHigh.increment * steps + margin))
    {
        for (int k = 0; k < count; ++k)
        {
            low.phase += gLow.increment;
            high.phase += gHigh.increment;
        }
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            advancePhase4 (low.phase, gLow.increment);
            advancePhase4 (high.phase, gHigh.increment);
        }
    }
    low.slope = (wobble4 (low.phase, gLow.offset) - low.wobble) * (1.0f / (float)count);
    high.slope = (wobble4 (high.phase, gHigh.offset) - high.wobble) * (1.0f / (float)count);
}

// The taps of one line for count (a multiple of 4) samples at once, delays
// base + depth * (wobble + slope * k): the line's write index advances by one per sample, and the
// caller has made sure that every delay exceeds the samples read ahead, so nothing they write is
// read here.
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

// readLineSegment's taps, to the bit, when as nearly always neither the write index nor the read
// position wraps and the position crosses no sample boundary in the segment: then sample k reads
// slots i0 + k and i0 + k + 1, and no lane needs its own index. Returns false, reading nothing,
// otherwise.
bool readLineSegmentInRow (const DelayLine& line, int writeIndex, float base, float wobble, float slope,
                           int count, float* taps) noexcept
{
    const int size = (int)line.buffer.size();
    if (writeIndex + count > size)
        return false;
    // With a margin far above the positions' rounding, which lies far below a thousandth of a sample.
    constexpr float margin = 1.0f / 64.0f;
    const float first = (float)writeIndex - (base + kModDepth * wobble);
    const float last = first + (float)(count - 1) * (1.0f - kModDepth * slope);
    // The slots before the write index lie at the end of the line; the whole segment on one side.
    float wrap = 0.0f;
    if (last < -margin)
        wrap = (float)size;
    else if (!(first >= margin))
        return false;

    const float pos = first + wrap;
    const int i0 = (int)pos;
    const float fraction0 = pos - (float)i0;
    const float fractionEnd = fraction0 + (last - first) - (float)(count - 1);
    if (!(fraction0 >= margin && fraction0 < 1.0f - margin && fractionEnd >= margin &&
          fractionEnd < 1.0f - margin && i0 >= 0 && i0 + count < size))
        return false;

    const float* x = line.buffer.data();
    const Float4 steps{0.0f, 1.0f, 2.0f, 3.0f};
    const auto from = (float)writeIndex;
    const auto slot = (float)i0;
    for (int k = 0; k < count; k += 4)
    {
        const Float4 at = steps + (float)k;
        const Float4 delays = base + kModDepth * (wobble + slope * at);
        const Float4 fraction = (((from + at) - delays) + wrap) - (slot + at);
        const Float4 a = load4 (x + i0 + k);
        const Float4 b = load4 (x + i0 + k + 1);
        const Float4 tap = a + (b - a) * fraction;
        std::memcpy (taps + k, &tap, sizeof tap);
    }
    return true;
}

// Samples are processed in chunks: every line's taps for a whole chunk are read first, which is
// sound because every delay is longer than a chunk, then the damping filters, the mix and the
// writes run over the chunk four samples at a time.
constexpr int kChunk = 64;

// Whole chunks may read their taps ahead of their samples when every delay is longer than one,
// and the pre-delay, written for a chunk before it is read, holds a chunk beyond its delay.
bool chunksFit (const ReverbState& state, const ReverbBlock& block) noexcept
{
    for (size_t m = 0; m < 8; ++m)
        if (!(block.length[m] + kReadOffset - 2.0f * kModDepth > (float)(kChunk + 2)))
            return false;
    const auto preSize = (float)state.preDelay.buffer.size();
    return block.preDelay >= 1.0f && block.preDelay + (float)(kChunk + 2) < preSize;
}

// The damping filter of four consecutive samples of one line at once:
// v[k] = keep * v[k - 1] + feed * tap[k], as a prefix sum across the lanes.
struct DampingScan
{
    Float4 keep1, keep2; // keep and keep^2 in every lane
    Float4 keepPowers;   // keep^1 .. keep^4
};

ZARV_VECTOR_INLINE Float4 dampFour (const DampingScan& d, Float4 feed, Float4 tap, Float4& carry) noexcept
{
    const Float4 zero{};
    Float4 s = feed * tap;
    s += d.keep1 * __builtin_shufflevector (zero, s, 0, 4, 5, 6);
    s += d.keep2 * __builtin_shufflevector (zero, s, 0, 0, 4, 5);
    const Float4 v = s + d.keepPowers * carry;
    carry = __builtin_shufflevector (v, v, 3, 3, 3, 3);
    return v;
}

ZARV_VECTOR_INLINE Float4 maxOf (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_max_ps (a, b);
#else
    return select (a < b, b, a);
#endif
}

// The largest magnitude in each lane over eight vectors, as a tree rather than a chain.
ZARV_VECTOR_INLINE Float4 largestMagnitude (const std::array<Float4, 8>& x) noexcept
{
    std::array<Float4, 8> a;
    for (size_t m = 0; m < 8; ++m)
        a[m] = (Float4)((Int4)x[m] & 0x7fffffff);
    return maxOf (maxOf (maxOf (a[0], a[1]), maxOf (a[2], a[3])),
                  maxOf (maxOf (a[4], a[5]), maxOf (a[6], a[7])));
}

// Copies count samples into a line from its write index on, wrapping at its size.
void storeRun (DelayLine& line, const float* samples, int count) noexcept
{
    const int size = (int)line.buffer.size();
    const int first = std::min (count, size - line.writeIndex);
    std::memcpy (line.buffer.data() + line.writeIndex, samples, (size_t)first * sizeof (float));
    std::memcpy (line.buffer.data(), samples + first, (size_t)(count - first) * sizeof (float));
    line.writeIndex += count;
    line.writeIndex -= line.writeIndex >= size ? size : 0;
}

// Far beyond any signal, yet far enough below the largest float that nothing the network adds
// up from it can overflow: its gains are below one and its mix keeps the energy.
constexpr float kLargestInput = 1.0e30f;

// Writes the pre-delay's input for count samples, then reads its output for them. A non-finite
// input is written as 0, like writeDelayLine does, and an absurdly large one is held at
// kLargestInput, so that the lines fed from here can only ever hold finite values.
void runPreDelay (DelayLine& line, float delay, const float* left, const float* right, int count,
                  float* out) noexcept
{
    const int start = line.writeIndex;
    alignas (16) float in[kChunk];
    for (int k = 0; k < count; ++k)
    {
        const float x = (left[k] + right[k]) * 0.5f;
        in[k] = std::abs (x) <= kLargestInput
                    ? x
                    : (x > 0.0f ? kLargestInput : (x < 0.0f ? -kLargestInput : 0.0f));
    }
    storeRun (line, in, count);
    const int size = (int)line.buffer.size();
    // Read after its write, sample k's delay counts from the slot after it.
    const int from = start + 1 == size ? 0 : start + 1;
    if (!readLineSegmentInRow (line, from, delay, 0.0f, 0.0f, count, out))
        readLineSegment (line, from, delay, 0.0f, 0.0f, count, out);
}

float runChunks (ReverbState& state, const ReverbBlock& block, float* left, float* right, int n) noexcept
{
    const LineGroup low = groupOf (block, 0), high = groupOf (block, 4);
    Modulation modLow = startModulation (load4 (state.phase.data()), low);
    Modulation modHigh = startModulation (load4 (state.phase.data() + 4), high);

    const float keep = 1.0f - block.damping;
    const DampingScan scan{Float4{} + keep, Float4{} + keep * keep,
                           Float4{keep, keep * keep, keep * keep * keep, keep * keep * keep * keep}};
    std::array<Float4, 8> feed, carry;
    std::array<int, 8> size;
    for (size_t m = 0; m < 8; ++m)
    {
        feed[m] = Float4{} + block.gain[m] * block.damping;
        carry[m] = Float4{} + state.lowpass[m];
        size[m] = (int)state.lines[m].buffer.size();
    }
    const float outWet = kHadamardNorm * block.wet;
    Float4 writtenPeak{};

    alignas (16) float taps[8][kChunk];
    alignas (16) float written[8][kChunk];
    alignas (16) float q[kChunk];
    for (int start = 0; start < n; start += kChunk)
    {
        const int count = std::min (kChunk, n - start);
        runPreDelay (state.preDelay, block.preDelay, left + start, right + start, count, q);
        std::array<int, 8> at;
        for (size_t m = 0; m < 8; ++m)
            at[m] = state.lines[m].writeIndex;

        for (int s = 0; s < count; s += kSegment)
        {
            const int length = std::min (kSegment, count - s);
            startSegments (modLow, modHigh, low, high, length);
            for (size_t m = 0; m < 8; ++m)
            {
                const Modulation& mod = m < 4 ? modLow : modHigh;
                const size_t lane = m & 3;
                const float base = (m < 4 ? low : high).base[lane];
                const int from = at[m] + s < size[m] ? at[m] + s : at[m] + s - size[m];
                if (!readLineSegmentInRow (state.lines[m], from, base, mod.wobble[lane], mod.slope[lane],
                                           length, taps[m] + s))
                    readLineSegment (state.lines[m], from, base, mod.wobble[lane], mod.slope[lane], length,
                                     taps[m] + s);
            }
            modLow.wobble += modLow.slope * (float)length;
            modHigh.wobble += modHigh.slope * (float)length;
        }

        for (int k = 0; k < count; k += 4)
        {
            std::array<Float4, 8> v;
            for (size_t m = 0; m < 8; ++m)
                v[m] = dampFour (scan, feed[m], load4 (taps[m] + k), carry[m]);

            auto y = v;
            for (size_t h = 1; h < 8; h *= 2)
                for (size_t i = 0; i < 8; ++i)
                    if ((i & h) == 0)
                    {
                        const Float4 a = y[i], b = y[i + h];
                        y[i] = a + b;
                        y[i + h] = a - b;
                    }

            const Float4 q4 = load4 (q + k);
            std::array<Float4, 8> into;
            for (size_t m = 0; m < 8; ++m)
                into[m] = kHadamardNorm * y[m] + (kInjectionSign[m] > 0.0f ? q4 : -q4);
            writtenPeak = maxOf (writtenPeak, largestMagnitude (into));
            for (size_t m = 0; m < 8; ++m)
                std::memcpy (written[m] + k, &into[m], sizeof (Float4));

            const Float4 wetL = v[0] + v[1] - v[2] + v[3] - v[4] + v[5] + v[6] - v[7];
            const Float4 wetR = v[0] - v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
            float* l = left + start + k;
            float* r = right + start + k;
            const Float4 outL = load4 (l) * block.dry + wetL * outWet;
            const Float4 outR = load4 (r) * block.dry + wetR * outWet;
            std::memcpy (l, &outL, sizeof outL);
            std::memcpy (r, &outR, sizeof outR);
        }

        for (size_t m = 0; m < 8; ++m)
            storeRun (state.lines[m], written[m], count);
    }

    for (size_t k = 0; k < 4; ++k)
    {
        state.phase[k] = modLow.phase[k];
        state.phase[k + 4] = modHigh.phase[k];
    }
    for (size_t m = 0; m < 8; ++m)
        state.lowpass[m] = carry[m][0];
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
    if (chunksFit (state, block))
    {
        // Four samples at a time; the last few of an odd block one by one.
        const int whole = n & ~3;
        float peak = runChunks (state, block, left, right, whole);
        if (whole < n)
            peak = std::max (peak, runPlain (state, block, left + whole, right + whole, n - whole));
        return peak;
    }
#endif
    return runPlain (state, block, left, right, n);
}

} // namespace Zarv
