// The oscillator step: map-weighted tonal and noise cycles, one inverse transform each, played
// back with a 256-sample cross-fade.
#include "engine/Engine.h"

#include "engine/Fft.h"
#include "engine/Log2Table.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
constexpr float kLog2Of20Hz = 4.321928f; // the map's bottom row
// With keytrack and rowOffset at 0, rows run from 20 Hz at the bottom to 20 Hz times 2^10, 20480
// Hz, at the top.
constexpr float kMapOctaves = 10.0f;
constexpr float kTopRow = float (kChannelMapRows - 1);
constexpr float kAudibleByte = 3.0f;      // column bytes above this keep a "Through map" voice going
constexpr float kMinPartialGain = 1e-5f;  // partials quieter than this on the map are left out
constexpr double kHarmonicCeiling = 0.47; // highest partial as a fraction of the sample rate
constexpr double kNoiseTableRate = 44100.0 / 512.0; // fixed rate of a "Noise" table
constexpr double kMaxNoiseSpacing = 40.0;           // Hz between noise partials
constexpr int kMaxNoiseMultiple = 64;
constexpr int kMaxNoisePartials = 1023;
constexpr int kMinTransform = 32;
constexpr float kNoiseGain = 1.22f;
constexpr float kMinNoiseAmount = 0.001f;
// A cross-fade spans two blocks, blockPhase 0 then 1, and a new cycle is computed only at
// blockPhase 0.
constexpr int kCrossFadeLength = 2 * Engine::kBlockSize;

// For example, 52 gives 64, and any value up to 1 gives 1.
int nextPowerOfTwoAtLeast (int value) noexcept
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

// cos and sin of 2 pi u for the generator's 24-bit uniform numbers, from a coarse and a fine
// table of 4096 entries each: exact to float rounding and far cheaper than the library calls.
struct UnitCircle
{
    static constexpr int kBits = 12;
    static constexpr int kSize = 1 << kBits;
    std::array<float, kSize> coarseCos{}, coarseSin{}, fineCos{}, fineSin{};

    UnitCircle()
    {
        constexpr double twoPi = 6.283185307179586;
        for (int i = 0; i < kSize; ++i)
        {
            const double coarse = twoPi * i / kSize;
            const double fine = twoPi * i / (double (kSize) * kSize);
            coarseCos[size_t (i)] = float (std::cos (coarse));
            coarseSin[size_t (i)] = float (std::sin (coarse));
            fineCos[size_t (i)] = float (std::cos (fine));
            fineSin[size_t (i)] = float (std::sin (fine));
        }
    }

    // u = hi / 4096 + lo / 2^24, so the angle-sum identities add the coarse and fine angles; bits
    // above the 24th would index past the coarse tables, which is why callers mask them off.
    void cosSin (std::uint32_t bits24, float& c, float& s) const noexcept
    {
        const size_t hi = bits24 >> kBits;
        const size_t lo = bits24 & (kSize - 1);
        c = coarseCos[hi] * fineCos[lo] - coarseSin[hi] * fineSin[lo];
        s = coarseSin[hi] * fineCos[lo] + coarseCos[hi] * fineSin[lo];
    }
};

const UnitCircle unitCircle;

// log2 of the noise partial numbers 1..1023; the first 257 entries equal log2Table.
const std::array<float, kMaxNoisePartials + 1> noisePartialLog2 = []
{
    std::array<float, kMaxNoisePartials + 1> table{};
    for (int i = 1; i < int (table.size()); ++i)
        table[size_t (i)] = float (std::log2 (double (i)));
    return table;
}();

// The real part goes to the left channel and the imaginary part to the right, each halved; sample
// n repeats sample 0 so readCycle can interpolate past the last sample without wrapping.
void storeCycle (CycleSlot& slot, const float* re, const float* im, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        slot.left[size_t (i)] = 0.5f * re[i];
        slot.right[size_t (i)] = 0.5f * im[i];
    }
    slot.left[size_t (n)] = slot.left[0];
    slot.right[size_t (n)] = slot.right[0];
    slot.length = n;
}

// Unlike a slot of length 0, a zeroed cycle still counts as present in playBlock.
void storeSilentCycle (CycleSlot& slot, int n) noexcept
{
    std::fill_n (slot.left.begin(), n + 1, 0.0f);
    std::fill_n (slot.right.begin(), n + 1, 0.0f);
    slot.length = n;
}

// The slot's value at a phase in [0, 1), interpolated linearly.
inline void readCycle (const CycleSlot& slot, double phase, float& left, float& right) noexcept
{
    // With phase in [0, 1), index + 1 reaches at most the guard sample: length 64 and phase 0.999
    // read samples 63 and 64.
    const double position = slot.length * phase;
    const int index = int (position);
    const float fraction = float (position - index);
    const float* l = slot.left.data() + index;
    const float* r = slot.right.data() + index;
    left = l[0] + fraction * (l[1] - l[0]);
    right = r[0] + fraction * (r[1] - r[0]);
}

// Keeps the phase in [0, 1) whatever the step, so a cycle is never read past its end.
inline void advancePhase (double& phase, double increment) noexcept
{
    // For example, 0.9 + 2.3 = 3.2, one subtraction gives 2.2, and floor leaves 0.2.
    phase += increment;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }
}
} // namespace

//==============================================================================
float Engine::mapGain (const MapReading& reading, float log2Frequency) const noexcept
{
    // keytrack blends a fixed scale from 20 Hz (at 0) with one relative to the voice, whose bottom
    // lies an octave below it (at 1); rowOffset then shifts the position. For example, 640 Hz with
    // keytrack 0 and offset 0 gives (9.322 - 4.322) / 10 = 0.5, halfway up.
    const float absolute = (log2Frequency - kLog2Of20Hz) / kMapOctaves;
    const float relative = (log2Frequency - reading.log2Voice + 1.0f) / kMapOctaves;
    const float p = absolute + (relative - absolute) * reading.keytrack + reading.rowOffset;
    float row = p * kTopRow;
    row = row > 0.0f ? (row < kTopRow ? row : kTopRow) : 0.0f; // NaN reads the bottom row

    const int r0 = int (row);
    const int r1 = r0 < kChannelMapRows - 1 ? r0 + 1 : kChannelMapRows - 1;
    const float fr = row - float (r0);
    const float fc = reading.fc;
    const std::uint8_t* low = reading.map + r0 * kChannelMapColumns;
    const std::uint8_t* high = reading.map + r1 * kChannelMapColumns;
    // A bilinear read of the four bytes around (row, column), each turned into a gain by dbTable;
    // reading supplies the columns c0 and c1 and their fraction fc.
    const auto m = [this] (std::uint8_t byte) { return dbTable[byte]; };
    return (1.0f - fr) * ((1.0f - fc) * m (low[reading.c0]) + fc * m (low[reading.c1])) +
           fr * ((1.0f - fc) * m (high[reading.c0]) + fc * m (high[reading.c1]));
}

void Engine::runOscillator (Voice& voice, int o, const VoiceBlockValues& values, bool& keep) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);
    const int fadingOut = voice.currentSlot[oi];
    const int fadingIn = 1 - fadingOut;
    const bool plays = osc.on && osc.level > 0.0f && frameCount[oi] > 0;
    // keep is only ever raised here, never cleared; an osc.thru oscillator counts only while the
    // map's last column holds a byte above kAudibleByte.
    if (plays && (!osc.thru || columnMax[oi][kChannelMapColumns - 1] > kAudibleByte))
        keep = true;

    if (values.blockPhase == 0)
    {
        // Cleared first, so a cycle left unfilled (oscillator off, no partial fits, or too little
        // noise) plays as absent and the old cycle fades to nothing.
        voice.tonalSlots[oi][size_t (fadingIn)].length = 0;
        voice.noiseSlots[oi][size_t (fadingIn)].length = 0;
        if (plays)
        {
            VoiceBlockValues oscValues = values;
            oscValues.reading.map = channelMaps[oi].data();
            computeCycles (voice, o, fadingIn, oscValues);
        }
    }

    // One phase per slot pair keeps the outgoing and incoming cycles aligned, whatever their
    // lengths.
    playBlock (voice.noiseSlots[oi][size_t (fadingOut)], voice.noiseSlots[oi][size_t (fadingIn)],
               voice.noisePhase[oi], voice.noiseFreq[oi], values.blockPhase, osc.level);
    playBlock (voice.tonalSlots[oi][size_t (fadingOut)], voice.tonalSlots[oi][size_t (fadingIn)],
               voice.tonalPhase[oi], voice.tonalFreq[oi], values.blockPhase, osc.level);

    // The fresh cycle now fades out while the next one is computed.
    if (values.blockPhase == 1)
        voice.currentSlot[oi] = fadingIn;
}

void Engine::computeCycles (Voice& voice, int o, int slot, const VoiceBlockValues& values) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);

    // Noise oscillators ignore the voice pitch; tonal ones follow it, with fine in cents: a 220 Hz
    // voice at oct 1, semi 0, fine 0 gives 440 Hz.
    const double f = osc.isNoise
                         ? kNoiseTableRate * std::exp2 (double (osc.oct))
                         : values.voiceFrequency *
                               std::exp2 (osc.oct + (double (osc.semi) + double (osc.fine) / 100.0) / 12.0);
    voice.tonalFreq[oi] = f;

    // For example, at 48000 Hz with f = 440: floor (22560 / 440) = 51 partials, so N = 4 * 64 =
    // 256. Before the clamp, N >= 4 (H + 1), which keeps bins 1..H apart from their mirrors.
    const double harmonicLimit = std::floor (kHarmonicCeiling * sampleRate / f);
    if (!(harmonicLimit > 0.0)) // also stops a NaN frequency
        return;
    const int H = int (std::min (harmonicLimit, double (kHarmonics)));
    const int N = std::clamp (4 * nextPowerOfTwoAtLeast (H + 1), kMinTransform, kMaxTransform);
    std::fill_n (workRe.begin(), N, 0.0f);
    std::fill_n (workIm.begin(), N, 0.0f);

    // A negative scan follows 1 - scanLevel instead of scanLevel.
    const float S = osc.scan >= 0.0f ? osc.scan * voice.scanLevel : -osc.scan * (1.0f - voice.scanLevel);
    const float fp =
        std::clamp (values.lfo * settings.lfoPos + osc.pos + S * values.scanVelocity, 0.0f, 1.0f);
    voice.framePos[oi] = fp;

    const int F = frameCount[oi];
    int e = 0;
    float t = 0.0f;
    // For example, F = 5 and fp = 0.3 give x = 1.2, e = 1, t = 0.2; e stops at F - 2, so fp = 1
    // gives t = 1 on the last frame.
    if (F > 1)
    {
        const float x = float (F - 1) * fp;
        e = std::min (int (x), F - 2);
        t = x - float (e);
    }
    const float* A = tables[oi].data() + size_t (e) * kFrameFloats;
    const float* B = F > 1 ? A + kFrameFloats : A;

    constexpr float quarterPi = 0.78539816339744831f;
    // Equal power, gL^2 + gR^2 = 2: the centre gives 1 on each side, and width * pan = -1 gives
    // sqrt 2 on the left and 0 on the right.
    const float angle = (settings.width * osc.pan + 1.0f) * quarterPi;
    const float gL = std::sqrt (2.0f) * std::cos (angle);
    const float gR = std::sqrt (2.0f) * std::sin (angle);

    // The frames' own noise share and osc.noise both reduce the tonal weight; noise oscillators
    // keep 0, so all their output is noise.
    float wT = 0.0f;
    if (!osc.isNoise)
    {
        const auto& noise = frameNoise[oi];
        const float n = noise[size_t (e)] + t * (noise[size_t (std::min (e + 1, F - 1))] - noise[size_t (e)]);
        wT = (1.0f - n) * (1.0f - osc.noise);
    }

    const float log2f = float (std::log2 (f));
    float* re = workRe.data();
    float* im = workIm.data();
    for (int k = 1; k <= H; ++k)
    {
        const size_t ai = size_t (2 * (k - 1));
        const float a = A[ai] + t * (B[ai] - A[ai]);
        const float b = A[ai + 1] + t * (B[ai + 1] - A[ai + 1]);
        // Stored before any skip, because computeNoiseCycle shapes its noise from magnitudes 1..H.
        magnitude[size_t (k)] = std::sqrt (a * a + b * b);
        if (!(wT > 0.0f) || (a == 0.0f && b == 0.0f))
            continue;
        float g = 1.0f;
        if (osc.thru)
        {
            // This is log2 (k f), the partial's own frequency on the map.
            g = mapGain (values.reading, log2f + log2Table[size_t (k)]);
            if (g < kMinPartialGain)
                continue;
        }
        // Bin k gets cL (ap + i bp) + i cR (ap + i bp), and bin N - k gets the same with each
        // bracket conjugated, so the transform's real part is the left channel and its imaginary
        // part the right.
        const float ap = a * wT;
        const float bp = -b * wT;
        const float cL = gL * g;
        const float cR = gR * g;
        re[k] += ap * cL - bp * cR;
        im[k] += ap * cR + bp * cL;
        re[N - k] += ap * cL + bp * cR;
        im[N - k] += ap * cR - bp * cL;
    }

    auto& tonal = voice.tonalSlots[oi][size_t (slot)];
    if (wT > 0.0f)
    {
        fft (re, im, N);
        storeCycle (tonal, re, im, N);
    }
    else
    {
        storeSilentCycle (tonal, N);
    }

    // Must follow storeCycle: the noise cycle reuses workRe and workIm and reads the magnitudes
    // just written.
    computeNoiseCycle (voice, o, slot, values, f, H, wT, gL, gR);
}

void Engine::computeNoiseCycle (Voice& voice, int o, int slot, const VoiceBlockValues& values, double f,
                                int H, float wT, float gL, float gR) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);
    const float q = std::sqrt (std::max (0.0f, 1.0f - wT * wT)); // tonal and noise powers add to 1
    // For example, wT = 0.6 gives q = 0.8; at 0.001 or less the noise slot stays empty.
    if (q <= kMinNoiseAmount)
        return;

    // f = 440 Hz gives mult 16 and fn = 27.5 Hz, and f = 86.13 Hz gives mult 4 and fn of about
    // 21.5 Hz, putting mult noise partials in each harmonic spacing.
    int mult = 1;
    while (mult < kMaxNoiseMultiple && f / mult > kMaxNoiseSpacing)
        mult *= 2;
    const double fn = f / mult;
    voice.noiseFreq[oi] = fn;

    auto& noiseSlot = voice.noiseSlots[oi][size_t (slot)];
    const double countLimit = std::min (double (mult) * H, std::floor (kHarmonicCeiling * sampleRate / fn));
    if (countLimit <= 0.0)
    {
        storeSilentCycle (noiseSlot, kMinTransform);
        return;
    }
    const int count = int (std::min (countLimit, double (kMaxNoisePartials)));
    // For example, f = 440 Hz at 48000 Hz gives count = min (816, 820) = 816 and Nn = 2 * 1024;
    // last keeps k below Nn / 2 even when the clamp cuts Nn.
    const int Nn = std::clamp (2 * nextPowerOfTwoAtLeast (count + 1), kMinTransform, kMaxTransform);
    float* re = workRe.data();
    float* im = workIm.data();
    std::fill_n (re, Nn, 0.0f);
    std::fill_n (im, Nn, 0.0f);
    magnitude[0] = 0.0f;
    // d reaches at most H, and there the interpolation reads magnitude[H + 1].
    magnitude[size_t (H + 1)] = 0.0f;

    const float log2fn = float (std::log2 (fn));
    // mult partials at 1 / sqrt (mult) each have, in total, the squared amplitude of one.
    const float amount = q * kNoiseGain / std::sqrt (float (mult));
    const float inverseMult = 1.0f / float (mult);
    const int last = std::min (count, Nn / 2 - 1);
    for (int k = 1; k <= last; ++k)
    {
        const float d = float (k) * inverseMult; // exact: mult is a power of two
        float m;
        // Below the first harmonic the envelope ramps up from 0; with mult 4, k = 6 gives d = 1.5,
        // halfway between magnitude[1] and magnitude[2].
        if (d < 1.0f)
        {
            m = magnitude[1] * d;
        }
        else
        {
            const int below = int (d);
            const float fraction = d - float (below);
            m = magnitude[size_t (below)] +
                fraction * (magnitude[size_t (below + 1)] - magnitude[size_t (below)]);
        }
        float v = m * amount;
        if (!(v > 0.0f))
            continue;
        if (osc.thru)
        {
            const float g = mapGain (values.reading, log2fn + noisePartialLog2[size_t (k)]);
            if (g < kMinPartialGain)
                continue;
            v *= g;
        }
        float cos1, sin1, cos2, sin2;
        // Each channel takes its own random phase, packed like the tonal bins.
        unitCircle.cosSin (nextRandom() & 0xFFFFFFu, cos1, sin1);
        unitCircle.cosSin (nextRandom() & 0xFFFFFFu, cos2, sin2);
        const float L = v * gL;
        const float R = v * gR;
        re[k] += L * cos1 - R * sin2;
        im[k] += L * sin1 + R * cos2;
        re[Nn - k] += L * cos1 + R * sin2;
        im[Nn - k] += R * cos2 - L * sin1;
    }
    fft (re, im, Nn);
    storeCycle (noiseSlot, re, im, Nn);
}

void Engine::playBlock (const CycleSlot& fadingOut, const CycleSlot& fadingIn, double& phase,
                        double frequency, int blockPhase, float level) noexcept
{
    const bool hasOld = fadingOut.length > 0;
    const bool hasNew = fadingIn.length > 0;
    if (!hasOld && !hasNew)
        return;

    // A NaN, negative or huge step holds the phase; a phase outside [0, 1) restarts at 0, keeping
    // readCycle inside the cycle.
    double increment = frequency / sampleRate;
    if (!(increment >= 0.0 && increment < 1.0e9))
        increment = 0.0;
    if (!(phase >= 0.0 && phase < 1.0))
        phase = 0.0;

    // w runs on across both blocks, from 1 / kCrossFadeLength at the first sample to exactly 1 at
    // the last sample of blockPhase 1.
    const int fadeStart = kBlockSize * blockPhase + 1;
    for (int i = 0; i < kBlockSize; ++i)
    {
        const float w = float (i + fadeStart) / float (kCrossFadeLength);
        float oldL = 0.0f, oldR = 0.0f, newL = 0.0f, newR = 0.0f;
        if (hasOld)
            readCycle (fadingOut, phase, oldL, oldR);
        if (hasNew)
            readCycle (fadingIn, phase, newL, newR);
        const float outL = oldL * (1.0f - w) + newL * w;
        const float outR = oldR * (1.0f - w) + newR * w;
        mixLeft[size_t (i)] += outL * level;
        mixRight[size_t (i)] += outR * level;
        advancePhase (phase, increment);
    }
}

} // namespace Zarv
