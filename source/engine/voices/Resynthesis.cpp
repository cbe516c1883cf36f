// The oscillator step: map-weighted tonal and noise cycles, one inverse transform each, played
// back with a 256-sample cross-fade.
#include "engine/voices/Engine.h"

#include "engine/transform/Fft.h"
#include "engine/transform/RealCycle.h"
#include "engine/voices/Log2Table.h"

#include <algorithm>
#include <cmath>

namespace Zarv
{
namespace
{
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
constexpr float kSkippedPartial = -1.0f; // marks a noise partial that draws no phases
constexpr int kCrossFadeLength = 2 * Engine::kBlockSize;
static_assert (MapRows::kMaxPartials >= kMaxNoisePartials && MapRows::kMaxPartials >= kHarmonics);

int nextPowerOfTwoAtLeast (int value) noexcept
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

// The noise part's amplitude for a tonal weight wT: tonal and noise powers add up to 1.
float noiseAmount (float wT) noexcept
{
    return std::sqrt (std::max (0.0f, 1.0f - wT * wT));
}

// log2 of the noise partial numbers 1..1023; the first 257 entries equal log2Table.
const std::array<float, kMaxNoisePartials + 1> noisePartialLog2 = []
{
    std::array<float, kMaxNoisePartials + 1> table{};
    for (int i = 1; i < int (table.size()); ++i)
        table[size_t (i)] = float (std::log2 (double (i)));
    return table;
}();

// Marks the slot as holding a stereo cycle of n samples and repeats their first sample after them.
void finishStereoSlot (CycleSlot& slot, int n) noexcept
{
    slot.left[size_t (n)] = slot.left[0];
    slot.right[size_t (n)] = slot.right[0];
    slot.length = n;
    slot.mono = false;
    slot.gainLeft = 1.0f;
    slot.gainRight = 1.0f;
}

// Marks the slot as holding one cycle of n samples in left for both channels, each played times
// its gain, and repeats the first sample after them.
void finishMonoSlot (CycleSlot& slot, int n, float gainLeft, float gainRight) noexcept
{
    slot.left[size_t (n)] = slot.left[0];
    slot.length = n;
    slot.mono = true;
    slot.gainLeft = gainLeft;
    slot.gainRight = gainRight;
}

// Transforms the spectrum in re/im (already halved, see the pan gains) straight into the
// slot, then clears the bins that were filled so the work arrays stay all zero between cycles.
void transformIntoSlot (CycleSlot& slot, float* re, float* im, int n, int filledBins) noexcept
{
    // A tonal spectrum (harmonics below n/4) takes the shorter way.
    if (4 * filledBins < n)
        fftQuarterBand (re, im, slot.left.data(), slot.right.data(), n);
    else
        fft (re, im, slot.left.data(), slot.right.data(), n);
    finishStereoSlot (slot, n);
    std::fill_n (re + 1, filledBins, 0.0f);
    std::fill_n (im + 1, filledBins, 0.0f);
    std::fill_n (re + n - filledBins, filledBins, 0.0f);
    std::fill_n (im + n - filledBins, filledBins, 0.0f);
}

void storeSilentCycle (CycleSlot& slot, int n) noexcept
{
    std::fill_n (slot.left.begin(), n + 1, 0.0f);
    std::fill_n (slot.right.begin(), n + 1, 0.0f);
    finishStereoSlot (slot, n);
}

// The cross-fade weights of the new cycle, (i + 1) / 256, and of the old one, 1 - (i + 1) / 256.
struct CrossFade
{
    std::array<float, kCrossFadeLength> in{}, out{};

    CrossFade()
    {
        for (int i = 0; i < kCrossFadeLength; ++i)
        {
            in[size_t (i)] = float (i + 1) / float (kCrossFadeLength);
            out[size_t (i)] = 1.0f - in[size_t (i)];
        }
    }
};

const CrossFade crossFade;

// Playback runs the phase as a 64-bit fraction of a cycle, so it wraps into [0, 1) by itself
// whatever the step, and a cycle of 2^m samples is read at index phase >> (64 - m).
constexpr double kFullCycle = 18446744073709551616.0; // 2^64

CycleView viewOf (const CycleSlot& slot) noexcept
{
    if (slot.length <= 0)
        return {nullptr, nullptr, 0};
    int m = 0;
    while ((1 << m) < slot.length)
        ++m;
    return {slot.left.data(), slot.mono ? slot.left.data() : slot.right.data(), m, slot.gainLeft,
            slot.gainRight};
}
} // namespace

//==============================================================================
// The map's gains down the voice's column, interpolated between its two columns, for the rows
// that partials from log2 frequency lowest to highest can read (with a row to spare on each
// side); mapGains() then interpolates between rows, which together is the bilinear reading.
void Engine::readColumn (int o, const MapColumn& column, const RowReading& rows, float lowest,
                         float highest) noexcept
{
    const int first = std::max (0, int (mapRow (rows, lowest)) - 1);
    const int last = std::min (kChannelMapRows - 1, int (mapRow (rows, highest)) + 2);
    const std::uint8_t* columns = columnMajorMaps[size_t (o)].data();
    const std::uint8_t* left = columns + column.c0 * kChannelMapRows;
    const std::uint8_t* right = columns + column.c1 * kChannelMapRows;
    columnGains (left, right, dbTable.data(), column.fc, first, last, rowGain.data());
}

void Engine::runOscillator (Voice& voice, int o, const VoiceBlockValues& values, bool& keep) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);
    const int fadingOut = voice.currentSlot[oi];
    const int fadingIn = 1 - fadingOut;
    const bool plays = osc.on && osc.level > 0.0f && frameCount[oi] > 0;
    if (plays && (!osc.thru || columnMax[oi][kChannelMapColumns - 1] > kAudibleByte))
        keep = true;

    if (values.blockPhase == 0)
    {
        voice.tonalSlots[oi][size_t (fadingIn)].length = 0;
        voice.noiseSlots[oi][size_t (fadingIn)].length = 0;
        if (plays)
            computeCycles (voice, o, fadingIn, values);
    }

    playBlock (voice.noiseSlots[oi][size_t (fadingOut)], voice.noiseSlots[oi][size_t (fadingIn)],
               voice.noisePhase[oi], voice.noiseFreq[oi], values.blockPhase, osc.level);
    // Two slots holding the same cycle are played from one of them.
    const auto& outgoing = voice.tonalSlots[oi][size_t (fadingOut)];
    const auto& incoming = voice.tonalSlots[oi][size_t (fadingIn)];
    const auto& inputs = voice.tonalInputs[oi];
    const bool sameCycle = outgoing.length > 0 && incoming.length == outgoing.length &&
                           inputs[size_t (fadingOut)].sameAs (inputs[size_t (fadingIn)]);
    playBlock (outgoing, sameCycle ? outgoing : incoming, voice.tonalPhase[oi], voice.tonalFreq[oi],
               values.blockPhase, osc.level);

    if (values.blockPhase == 1)
        voice.currentSlot[oi] = fadingIn;
}

void Engine::computeCycles (Voice& voice, int o, int slot, const VoiceBlockValues& values) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);

    const double f = osc.isNoise
                         ? kNoiseTableRate * std::exp2 (double (osc.oct))
                         : values.voiceFrequency *
                               std::exp2 (osc.oct + (double (osc.semi) + double (osc.fine) / 100.0) / 12.0);
    voice.tonalFreq[oi] = f;

    const double harmonicLimit = std::floor (kHarmonicCeiling * sampleRate / f);
    if (!(harmonicLimit > 0.0)) // also stops a NaN frequency
        return;
    const int H = int (std::min (harmonicLimit, double (kHarmonics)));
    const int N = std::clamp (4 * nextPowerOfTwoAtLeast (H + 1), kMinTransform, kMaxTransform);

    const float S = osc.scan >= 0.0f ? osc.scan * voice.scanLevel : -osc.scan * (1.0f - voice.scanLevel);
    const float fp =
        std::clamp (values.lfo * settings.lfoPos + osc.pos + S * values.scanVelocity, 0.0f, 1.0f);
    voice.framePos[oi] = fp;

    const int F = frameCount[oi];
    int e = 0;
    float t = 0.0f;
    if (F > 1)
    {
        const float x = float (F - 1) * fp;
        e = std::min (int (x), F - 2);
        t = x - float (e);
    }
    const float* A = tables[oi].data() + size_t (e) * kFrameFloats;
    const float* B = F > 1 ? A + kFrameFloats : A;

    constexpr float quarterPi = 0.78539816339744831f;
    const float angle = (settings.width * osc.pan + 1.0f) * quarterPi;
    const float gL = std::sqrt (2.0f) * std::cos (angle);
    const float gR = std::sqrt (2.0f) * std::sin (angle);
    // A cycle is half the transform of its spectrum. Halving is exact and commutes with every
    // product and sum of the transform, so the pan gains carry the half and the transform's
    // output is the cycle itself.
    const float halfL = 0.5f * gL;
    const float halfR = 0.5f * gR;

    float wT = 0.0f;
    if (!osc.isNoise)
    {
        const auto& noise = frameNoise[oi];
        const float n = noise[size_t (e)] + t * (noise[size_t (std::min (e + 1, F - 1))] - noise[size_t (e)]);
        wT = (1.0f - n) * (1.0f - osc.noise);
    }

    const float q = noiseAmount (wT);
    CycleInputs inputs;
    inputs.valid = true;
    inputs.thru = osc.thru;
    inputs.harmonics = H;
    inputs.length = N;
    inputs.frame = e;
    inputs.frames = F;
    inputs.column0 = values.column.c0;
    inputs.column1 = values.column.c1;
    inputs.tableRevision = tableRevision[oi];
    inputs.mapRevision = mapRevision;
    inputs.frequency = f;
    inputs.frameFraction = t;
    inputs.tonalWeight = wT;
    inputs.gainLeft = halfL;
    inputs.gainRight = halfR;
    inputs.columnFraction = values.column.fc;
    inputs.keytrack = values.rows.keytrack;
    inputs.log2Voice = values.rows.log2Voice;
    inputs.rowOffset = values.rows.rowOffset;
    inputs.range = lastRange;
    const bool reused = reuseTonalCycle (voice, o, slot, inputs);
    if (reused && q <= kMinNoiseAmount)
        return;

    const float log2f = float (std::log2 (f));
    if (osc.thru)
    {
        // Harmonics span log2 f .. log2 (f H); noise partials start at most six octaves lower
        // and stay below the harmonic ceiling.
        float lowest = log2f;
        float highest = log2f + log2Table[size_t (H)];
        if (q > kMinNoiseAmount)
        {
            lowest -= std::log2 (float (kMaxNoiseMultiple));
            highest = std::max (highest, float (std::log2 (kHarmonicCeiling * sampleRate)));
        }
        readColumn (o, values.column, values.rows, lowest, highest);
    }

    // The interpolated frame; its magnitudes also shape the noise part.
    interpolateFrame (A, B, t, H, harmonicA.data(), harmonicB.data(), magnitude.data());

    if (!reused)
    {
        computeTonalCycle (voice.tonalSlots[oi][size_t (slot)], voice.harmonicRows[oi], o, values, log2f, H,
                           N, wT, halfL, halfR);
        voice.tonalInputs[oi][size_t (slot)] = inputs;
    }
    computeNoiseCycle (voice, o, slot, values, f, H, wT, halfL, halfR);
}

bool Engine::reuseTonalCycle (Voice& voice, int o, int slot, const CycleInputs& inputs) noexcept
{
    auto& stored = voice.tonalInputs[size_t (o)];
    auto& tonal = voice.tonalSlots[size_t (o)][size_t (slot)];
    if (stored[size_t (slot)].sameAs (inputs)) // the slot still holds this very cycle
    {
        tonal.length = inputs.length;
        return true;
    }
    if (stored[size_t (1 - slot)].sameAs (inputs)) // the cycle fading out is the one wanted
    {
        const auto& other = voice.tonalSlots[size_t (o)][size_t (1 - slot)];
        const auto count = std::ptrdiff_t (inputs.length + 1);
        std::copy_n (other.left.begin(), count, tonal.left.begin());
        if (!other.mono)
            std::copy_n (other.right.begin(), count, tonal.right.begin());
        tonal.length = inputs.length;
        tonal.mono = other.mono;
        tonal.gainLeft = other.gainLeft;
        tonal.gainRight = other.gainRight;
        stored[size_t (slot)] = inputs;
        return true;
    }
    return false;
}

void Engine::computeTonalCycle (CycleSlot& tonal, MapRows& rows, int o, const VoiceBlockValues& values,
                                float log2f, int H, int N, float wT, float halfL, float halfR) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    float* re = workRe.data();
    float* im = workIm.data();
    if (wT > 0.0f)
    {
        if (osc.thru)
            gainsAtRows (rowGain.data(), rows.rowsFor (values.rows, log2f, log2Table.data(), H), H,
                         harmonicGain.data());
        else
            std::fill_n (harmonicGain.begin() + 1, H, 1.0f);
        // Left and right are one cycle in two gains. With the library's transform the slot holds
        // it once, made as a real cycle from a complex transform of half the length, and playback
        // applies the gains. The own transform keeps packing both channels into one transform of
        // the full length: the output its tests hold to the bit.
        if (fftImplementation() == FftImplementation::library)
        {
            packHarmonics (harmonicA.data(), harmonicB.data(), harmonicGain.data(), H, kMinPartialGain, wT,
                           re, im);
            fftRealCycle (re, im, H, tonal.left.data(), N);
            finishMonoSlot (tonal, N, halfL, halfR);
            std::fill_n (re + 1, H, 0.0f);
            std::fill_n (im + 1, H, 0.0f);
            return;
        }
        packStereoHarmonics (harmonicA.data(), harmonicB.data(), harmonicGain.data(), H, kMinPartialGain, wT,
                             halfL, halfR, re, im, N);
        transformIntoSlot (tonal, re, im, N, H);
    }
    else
        storeSilentCycle (tonal, N);
}

void Engine::computeNoiseCycle (Voice& voice, int o, int slot, const VoiceBlockValues& values, double f,
                                int H, float wT, float halfL, float halfR) noexcept
{
    const auto& osc = settings.osc[size_t (o)];
    const size_t oi = size_t (o);
    const float q = noiseAmount (wT);
    if (q <= kMinNoiseAmount)
        return;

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
    const int Nn = std::clamp (2 * nextPowerOfTwoAtLeast (count + 1), kMinTransform, kMaxTransform);
    float* re = workRe.data();
    float* im = workIm.data();
    magnitude[0] = 0.0f;
    magnitude[size_t (H + 1)] = 0.0f;

    const float amount = q * kNoiseGain / std::sqrt (float (mult));
    const float inverseMult = 1.0f / float (mult);
    const int last = std::min (count, Nn / 2 - 1);
    float* gains = partialGain.data();
    if (osc.thru)
        gainsAtRows (
            rowGain.data(),
            voice.noiseRows[oi].rowsFor (values.rows, float (std::log2 (fn)), noisePartialLog2.data(), last),
            last, gains);

    float* level = partialLevel.data();
    // Random phases, drawn only for the partials kept, in increasing order: the kept partials are
    // numbered with their levels, then all their draws come from the generator in one run. Nothing
    // branches on which partials are kept, a pattern the processor could not predict.
    const int keptCount =
        noiseLevels (magnitude.data(), last, inverseMult, amount, osc.thru ? gains : nullptr, kMinPartialGain,
                     kSkippedPartial, level, drawIndex.data());
    random = drawRandom (random, 2 * keptCount, phaseDraws.data());
    addNoisePartials (level, phaseDraws.data(), drawIndex.data(), last, kSkippedPartial, halfL, halfR, re, im,
                      Nn);
    transformIntoSlot (noiseSlot, re, im, Nn, last);
}

void Engine::playBlock (const CycleSlot& fadingOut, const CycleSlot& fadingIn, double& phase,
                        double frequency, int blockPhase, float level) noexcept
{
    const bool hasOld = fadingOut.length > 0;
    const bool hasNew = fadingIn.length > 0;
    if (!hasOld && !hasNew)
        return;

    double increment = frequency / sampleRate;
    increment = increment >= 0.0 && increment < 1.0e9 ? increment - std::floor (increment) : 0.0;
    if (!(phase >= 0.0 && phase < 1.0))
        phase = 0.0;
    auto fixedPhase = std::uint64_t (phase * kFullCycle);
    const auto step = std::uint64_t (increment * kFullCycle);

    const int fadeStart = kBlockSize * blockPhase;
    playCrossFade (viewOf (fadingOut), viewOf (fadingIn), fixedPhase, step, crossFade.out.data() + fadeStart,
                   crossFade.in.data() + fadeStart, level, mixLeft.data(), mixRight.data(), kBlockSize);
    phase = double (fixedPhase >> 11) * (1.0 / 9007199254740992.0); // 53 bits: exact and below 1
}

} // namespace Zarv
