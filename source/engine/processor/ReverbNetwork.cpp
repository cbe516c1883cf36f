#include "engine/processor/ReverbNetwork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#if defined(__GNUC__)
// The vector helpers are always inlined, so that the eight-lane variant compiles them with its own
// instruction set and no wide vector ever crosses a call (which makes GCC's note about their
// calling convention moot).
#define ZARV_VECTOR_INLINE __attribute__ ((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"
#else
#define ZARV_VECTOR_INLINE inline
#endif

namespace Zarv
{
namespace
{
// Whether the network may work eight samples at a time where the processor can.
std::atomic<bool> wideAllowed{true};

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
template<typename T>
ZARV_VECTOR_INLINE void hadamard8 (std::array<T, 8>& y) noexcept
{
    for (size_t h = 1; h < 8; h *= 2)
        for (size_t i = 0; i < 8; ++i)
            if ((i & h) == 0)
            {
                const T a = y[i];
                const T b = y[i + h];
                y[i] = a + b;
                y[i + h] = a - b;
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
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int Int4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int Int8 __attribute__ ((vector_size (32)));

template<typename Vec>
ZARV_VECTOR_INLINE Vec loadVec (const float* p) noexcept
{
    Vec v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template<typename Vec>
ZARV_VECTOR_INLINE void storeVec (float* p, Vec v) noexcept
{
    std::memcpy (p, &v, sizeof v);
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

// Where count steps of phase += increment land when no lane wraps, as the per-sample sums give them,
// and whether that shortcut holds in every lane. Within one binade every sum rounds to the same grid,
// so from a phase on that grid each step adds the same rounded size, (phase + increment) - phase,
// unless the increment lies exactly halfway between two grid points. The first step's size times
// count is then exact, and so is the end if it stays in the phase's binade.
ZARV_VECTOR_INLINE Int4 jumpPhase (Float4 phase, Float4 increment, int count, Float4& end) noexcept
{
    const Float4 step = (phase + increment) - phase; // exact: the two differ by less than a factor 2
    end = phase + step * (float)count;
    const Int4 exponent = (Int4)phase & 0x7f800000;
    const Float4 grid = (Float4)exponent * 0x1p-23f;
    const Float4 fromGrid = increment - step;
    const Int4 noTie = (fromGrid + fromGrid != grid) & (fromGrid + fromGrid != -grid);
    return (increment <= phase * 0.5f) & (end < 1.0f) & (((Int4)end & 0x7f800000) == exponent) & noTie;
}

// Moves both groups' phases to the end of a segment of count samples, to the bit as count single
// steps would, and sets the slopes of the sines over the segment.
void startSegments (Modulation& low, Modulation& high, const LineGroup& gLow, const LineGroup& gHigh,
                    int count) noexcept
{
    Float4 endLow, endHigh;
    const Int4 jumps = jumpPhase (low.phase, gLow.increment, count, endLow) &
                       jumpPhase (high.phase, gHigh.increment, count, endHigh);
    if ((jumps[0] & jumps[1] & jumps[2] & jumps[3]) != 0)
    {
        low.phase = endLow;
        high.phase = endHigh;
    }
    else // a wrap, a new binade or a tie: sample by sample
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
            a = loadVec<Float4> (x + at0[0]);
            b = loadVec<Float4> (x + at0[0] + 1);
        }
        else
        {
            const auto after = [size] (int j) { return j + 1 == size ? 0 : j + 1; };
            a = Float4{x[at0[0]], x[at0[1]], x[at0[2]], x[at0[3]]};
            b = Float4{x[after (at0[0])], x[after (at0[1])], x[after (at0[2])], x[after (at0[3])]};
        }
        storeVec (taps + k, a + (b - a) * fraction);
    }
}

// A segment's modulation as the taps of one line see it: the delay of sample j of the segment is
// base + depth * (wobble + slope * j).
struct SegmentWobble
{
    float wobble = 0.0f;
    float slope = 0.0f;
};

// Whether every lane of a mask is set.
template<typename IntVec>
ZARV_VECTOR_INLINE bool allSet (const IntVec& mask) noexcept
{
    bool all = true;
    for (size_t lane = 0; lane < sizeof (IntVec) / sizeof (int); ++lane)
        all = all && mask[lane] != 0;
    return all;
}

// The interpolated taps of slots i0 + k and i0 + k + 1 for k = begin .. end - 1 (end - begin a
// multiple of 4) of a segment starting at sample first, with readLineSegment's arithmetic for the
// fractions. x points at slot i0; from is the write index and wrap the size added to positions
// before it. Clears lanes of inside where a fraction falls outside [0, 1), that is where the
// positions do not in fact run one slot per sample from i0; returns false if a last four, read
// four lanes wide, does so.
template<typename Vec, typename IntVec>
ZARV_VECTOR_INLINE bool tapsInRow (const float* x, int begin, int end, int first, float from, float slot,
                                   float base, SegmentWobble mod, float wrap, float* taps,
                                   IntVec& inside) noexcept
{
    constexpr int width = (int)(sizeof (Vec) / sizeof (float));
    Vec at; // the samples' numbers in the chunk, lane by lane: whole numbers, so exact as floats
    for (int lane = 0; lane < width; ++lane)
        at[lane] = (float)(begin + lane);
    int k = begin;
    for (; k + width <= end; k += width, at += (float)width)
    {
        const Vec delays = base + kModDepth * (mod.wobble + mod.slope * (at - (float)first));
        const Vec fraction = (((from + at) - delays) + wrap) - (slot + at);
        inside &= (fraction >= 0.0f) & (fraction < 1.0f);
        const Vec a = loadVec<Vec> (x + k);
        const Vec b = loadVec<Vec> (x + k + 1);
        storeVec (taps + k, a + (b - a) * fraction);
    }
    if constexpr (width > 4)
        if (k < end) // the last four after runs of eight
        {
            Int4 insideTail = Int4{} - 1;
            tapsInRow<Float4, Int4> (x, k, end, first, from, slot, base, mod, wrap, taps, insideTail);
            return allSet (insideTail);
        }
    return true;
}

// Where a run of samples of one line reads: its first slot and the size to add to positions
// before the write index.
struct RowStart
{
    int slot = 0;
    float wrap = 0.0f;
};

// Whether a run of count samples from writeIndex can be read slot after slot: neither the write
// index nor the read position wraps inside it, judged from the first and the last delay with a
// margin far above the positions' rounding.
bool rowStart (int size, int writeIndex, int count, float firstDelay, float lastDelay, RowStart& row) noexcept
{
    if (writeIndex + count > size)
        return false;
    constexpr float margin = 1.0f / 64.0f;
    const float first = (float)writeIndex - firstDelay;
    const float last = (float)(writeIndex + count - 1) - lastDelay;
    row.wrap = 0.0f;
    if (last < -margin) // the slots before the write index lie at the end of the line
        row.wrap = (float)size;
    else if (!(first >= margin))
        return false;
    row.slot = (int)(first + row.wrap);
    return row.slot >= 0 && row.slot + count < size;
}

// count taps of one line from writeIndex with the segments' modulation: readLineSegment's values to
// the bit when the run reads slot after slot; false, with nothing useful in taps, otherwise.
template<typename Vec, typename IntVec>
ZARV_VECTOR_INLINE bool readRunInRow (const DelayLine& line, int writeIndex, float base,
                                      const SegmentWobble* mods, int count, float* taps) noexcept
{
    const int last = (count - 1) / kSegment;
    const float lastDelay =
        base + kModDepth * (mods[last].wobble + mods[last].slope * (float)(count - 1 - last * kSegment));
    RowStart row;
    if (!rowStart ((int)line.buffer.size(), writeIndex, count, base + kModDepth * mods[0].wobble, lastDelay,
                   row))
        return false;
    const float* x = line.buffer.data() + row.slot;
    bool all = true;
    IntVec inside = IntVec{} - 1;
    for (int s = 0; s * kSegment < count; ++s)
        all = tapsInRow<Vec, IntVec> (x, s * kSegment, std::min (count, (s + 1) * kSegment), s * kSegment,
                                      (float)writeIndex, (float)row.slot, base, mods[s], row.wrap, taps,
                                      inside) &&
              all;
    return all && allSet (inside);
}

// A whole chunk of one line's taps: in one run when it can, else segment by segment, and the
// general reading for a segment where a wrap falls.
template<typename Vec, typename IntVec>
ZARV_VECTOR_INLINE void readLineChunk (const DelayLine& line, float base, const SegmentWobble* mods,
                                       int count, float* taps) noexcept
{
    if (readRunInRow<Vec, IntVec> (line, line.writeIndex, base, mods, count, taps))
        return;
    const int size = (int)line.buffer.size();
    for (int s = 0; s * kSegment < count; ++s)
    {
        const int length = std::min (kSegment, count - s * kSegment);
        int at = line.writeIndex + s * kSegment;
        at -= at >= size ? size : 0;
        float* out = taps + s * kSegment;
        if (!readRunInRow<Vec, IntVec> (line, at, base, mods + s, length, out))
            readLineSegment (line, at, base, mods[s].wobble, mods[s].slope, length, out);
    }
}

// The pre-delay's output for count samples: one fixed delay, read after the samples' writes.
bool readPreDelayInRow (const DelayLine& line, int writeIndex, float delay, int count, float* out) noexcept
{
    RowStart row;
    if (!rowStart ((int)line.buffer.size(), writeIndex, count, delay, delay, row))
        return false;
    Int4 inside = Int4{} - 1;
    tapsInRow<Float4, Int4> (line.buffer.data() + row.slot, 0, count, 0, (float)writeIndex, (float)row.slot,
                             delay, SegmentWobble{}, row.wrap, out, inside);
    return allSet (inside);
}

#if defined(__x86_64__) || defined(__i386__)
bool hasAvx() noexcept
{
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx && wideAllowed.load (std::memory_order_relaxed);
}
#endif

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

// The damping filter of consecutive samples of one line at once, v[k] = keep * v[k - 1] + feed * tap[k],
// as a prefix sum across the lanes.
template<typename Vec>
struct DampingScan
{
    explicit DampingScan (float keep) noexcept
    {
        float power = 1.0f;
        for (size_t lane = 0; lane < sizeof (Vec) / sizeof (float); ++lane)
        {
            power *= keep;
            powers[lane] = power;
        }
        keep1 = Vec{} + keep;
        keep2 = Vec{} + keep * keep;
        keep4 = keep2 * keep2;
    }
    Vec keep1, keep2, keep4; // keep, keep^2 and keep^4 in every lane
    Vec powers;              // keep^1, keep^2, ... lane by lane
};

template<typename Vec>
ZARV_VECTOR_INLINE Vec damp (const DampingScan<Vec>& d, Vec feed, Vec tap, Vec& carry) noexcept
{
    const Vec zero{};
    Vec s = feed * tap;
    Vec v;
    if constexpr (sizeof (Vec) == sizeof (Float4))
    {
        s += d.keep1 * __builtin_shufflevector (zero, s, 0, 4, 5, 6);
        s += d.keep2 * __builtin_shufflevector (zero, s, 0, 0, 4, 5);
        v = s + d.powers * carry;
        carry = __builtin_shufflevector (v, v, 3, 3, 3, 3);
    }
    else
    {
        s += d.keep1 * __builtin_shufflevector (zero, s, 0, 8, 9, 10, 11, 12, 13, 14);
        s += d.keep2 * __builtin_shufflevector (zero, s, 0, 0, 8, 9, 10, 11, 12, 13);
        s += d.keep4 * __builtin_shufflevector (zero, s, 0, 0, 0, 0, 8, 9, 10, 11);
        v = s + d.powers * carry;
        carry = __builtin_shufflevector (v, v, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    return v;
}

template<typename Vec>
ZARV_VECTOR_INLINE Vec maxOf (Vec a, Vec b) noexcept
{
#if defined(__SSE__)
    if constexpr (sizeof (Vec) == sizeof (Float4))
        return _mm_max_ps (a, b);
#endif
    return a < b ? b : a;
}

// The largest magnitude in each lane over eight vectors, as a tree rather than a chain.
template<typename Vec, typename IntVec>
ZARV_VECTOR_INLINE Vec largestMagnitude (const std::array<Vec, 8>& x) noexcept
{
    std::array<Vec, 8> a;
    for (size_t m = 0; m < 8; ++m)
        a[m] = (Vec)((IntVec)x[m] & 0x7fffffff);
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
    for (int k = 0; k < count; k += 4)
    {
        const Float4 x = (loadVec<Float4> (left + k) + loadVec<Float4> (right + k)) * 0.5f;
        const Float4 held = select (x > kLargestInput, Float4{} + kLargestInput,
                                    select (x < -kLargestInput, Float4{} - kLargestInput, x));
        const Float4 finite = select ((x - x) == 0.0f, held, Float4{});
        std::memcpy (in + k, &finite, sizeof finite);
    }
    storeRun (line, in, count);
    const int size = (int)line.buffer.size();
    // Read after its write, sample k's delay counts from the slot after it.
    const int from = start + 1 == size ? 0 : start + 1;
    if (!readPreDelayInRow (line, from, delay, count, out))
        readLineSegment (line, from, delay, 0.0f, 0.0f, count, out);
}

// The network over count samples (a multiple of the vector width) of a chunk whose taps and pre-delay
// output are ready: damping filters, mix, the lines' input into written, and the wet sums into the
// output.
template<typename Vec, typename IntVec>
struct ChunkMixer
{
    DampingScan<Vec> scan;
    std::array<Vec, 8> feed, carry;
    float dry, outWet;
    Vec writtenPeak{};

    ChunkMixer (const ReverbState& state, const ReverbBlock& block) noexcept
        : scan (1.0f - block.damping)
        , dry (block.dry)
        , outWet (kHadamardNorm * block.wet)
    {
        for (size_t m = 0; m < 8; ++m)
        {
            feed[m] = Vec{} + block.gain[m] * block.damping;
            carry[m] = Vec{} + state.lowpass[m];
        }
    }

    // Samples begin .. end - 1 of the chunk, end - begin a multiple of the width.
    ZARV_VECTOR_INLINE void run (const float (*taps)[kChunk], const float* q, float (*written)[kChunk],
                                 float* left, float* right, int begin, int end) noexcept
    {
        constexpr int width = (int)(sizeof (Vec) / sizeof (float));
        for (int k = begin; k < end; k += width)
        {
            std::array<Vec, 8> v;
            for (size_t m = 0; m < 8; ++m)
                v[m] = damp (scan, feed[m], loadVec<Vec> (taps[m] + k), carry[m]);

            auto y = v;
            hadamard8 (y);

            const Vec in = loadVec<Vec> (q + k);
            std::array<Vec, 8> into;
            for (size_t m = 0; m < 8; ++m)
                into[m] = kHadamardNorm * y[m] + (kInjectionSign[m] > 0.0f ? in : -in);
            writtenPeak = maxOf (writtenPeak, largestMagnitude<Vec, IntVec> (into));
            for (size_t m = 0; m < 8; ++m)
                storeVec (written[m] + k, into[m]);

            const Vec wetL = v[0] + v[1] - v[2] + v[3] - v[4] + v[5] + v[6] - v[7];
            const Vec wetR = v[0] - v[1] + v[2] + v[3] + v[4] - v[5] + v[6] - v[7];
            storeVec (left + k, loadVec<Vec> (left + k) * dry + wetL * outWet);
            storeVec (right + k, loadVec<Vec> (right + k) * dry + wetR * outWet);
        }
    }
};

template<typename Vec, typename IntVec>
ZARV_VECTOR_INLINE float runChunksOf (ReverbState& state, const ReverbBlock& block, float* left, float* right,
                                      int n) noexcept
{
    const LineGroup low = groupOf (block, 0), high = groupOf (block, 4);
    Modulation modLow = startModulation (loadVec<Float4> (state.phase.data()), low);
    Modulation modHigh = startModulation (loadVec<Float4> (state.phase.data() + 4), high);
    ChunkMixer<Vec, IntVec> mixer (state, block);
    ChunkMixer<Float4, Int4> tail (state, block); // for a last four samples after runs of eight
    std::array<int, 8> size;
    for (size_t m = 0; m < 8; ++m)
        size[m] = (int)state.lines[m].buffer.size();

    alignas (32) float taps[8][kChunk];
    alignas (32) float written[8][kChunk];
    alignas (32) float q[kChunk];
    for (int start = 0; start < n; start += kChunk)
    {
        const int count = std::min (kChunk, n - start);
        runPreDelay (state.preDelay, block.preDelay, left + start, right + start, count, q);

        std::array<std::array<SegmentWobble, kChunk / kSegment>, 8> mods;
        for (int s = 0; s * kSegment < count; ++s)
        {
            const int length = std::min (kSegment, count - s * kSegment);
            startSegments (modLow, modHigh, low, high, length);
            for (size_t m = 0; m < 8; ++m)
            {
                const Modulation& mod = m < 4 ? modLow : modHigh;
                mods[m][(size_t)s] = {mod.wobble[m & 3], mod.slope[m & 3]};
            }
            modLow.wobble += modLow.slope * (float)length;
            modHigh.wobble += modHigh.slope * (float)length;
        }
        for (size_t m = 0; m < 8; ++m)
            readLineChunk<Vec, IntVec> (state.lines[m], (m < 4 ? low : high).base[m & 3], mods[m].data(),
                                        count, taps[m]);

        constexpr int width = (int)(sizeof (Vec) / sizeof (float));
        const int whole = count - count % width;
        mixer.run (taps, q, written, left + start, right + start, 0, whole);
        if (whole < count)
        {
            for (size_t m = 0; m < 8; ++m)
                tail.carry[m] = Float4{} + mixer.carry[m][0];
            tail.run (taps, q, written, left + start, right + start, whole, count);
            for (size_t m = 0; m < 8; ++m)
                mixer.carry[m] = Vec{} + tail.carry[m][0];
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
        state.lowpass[m] = mixer.carry[m][0];
    float peak = 0.0f;
    for (int k = 0; k < (int)(sizeof (Vec) / sizeof (float)); ++k)
        peak = std::max (peak, mixer.writtenPeak[k]);
    for (int k = 0; k < 4; ++k)
        peak = std::max (peak, tail.writtenPeak[k]);
    return peak;
}

float runChunks (ReverbState& state, const ReverbBlock& block, float* left, float* right, int n) noexcept
{
    return runChunksOf<Float4, Int4> (state, block, left, right, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__ ((target ("avx"))) float runChunksAvx (ReverbState& state, const ReverbBlock& block,
                                                     float* left, float* right, int n) noexcept
{
    return runChunksOf<Float8, Int8> (state, block, left, right, n);
}
#endif
#endif
} // namespace

void allowWideReverb (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}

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
#if defined(__x86_64__) || defined(__i386__)
        float peak = hasAvx() ? runChunksAvx (state, block, left, right, whole)
                              : runChunks (state, block, left, right, whole);
#else
        float peak = runChunks (state, block, left, right, whole);
#endif
        if (whole < n)
            peak = std::max (peak, runPlain (state, block, left + whole, right + whole, n - whole));
        return peak;
    }
#endif
    return runPlain (state, block, left, right, n);
}

} // namespace Zarv
