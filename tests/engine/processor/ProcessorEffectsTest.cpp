/*
 * Tests the processor's output stages, delay, reverb and limiter, by calling applyDelay,
 * applyReverb and applyLimiter directly on stereo buffers in fixed-size blocks after
 * prepareEffects, reaching private state through EffectsTestAccess. Measured checks find echo
 * areas and centres, reverb arrival and decay, and limiter gain. ReferenceOutputStages gives a
 * sample-by-sample model that the stages must match, either bit for bit or within 100 dB, across
 * rates, block sizes, long silences and the wide or narrow reverb path. Other tests cover line
 * sizes, bad tempos and samples, clearing, use before preparation and allocation while processing.
 */
#include "engine/processor/EffectsTestAccess.h"
#include "engine/processor/ReferenceOutputStages.h"
#include "engine/processor/ReverbNetwork.h"
#include "engine/processor/ZarvProcessor.h"
#include "support/AllocationCounter.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Access = EffectsTestAccess;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Two zero-filled channels of equal length, which the stages edit in place.
struct Stereo
{
    explicit Stereo (size_t n)
        : left (n, 0.0f)
        , right (n, 0.0f)
    {
    }
    std::vector<float> left, right;
};

enum class Stage
{
    delay,
    reverb,
    limiter
};

// Runs one stage over the whole signal in host-sized blocks, as the audio callback would.
void run (ZarvProcessor& p, Stage stage, Stereo& s, size_t from = 0, int blockSize = 480)
{
    // Blocks start at from and step by blockSize, with the last one shortened to what remains,
    // e.g. 1000 samples in blocks of 480 run as 480, 480 and 40.
    for (size_t start = from; start < s.left.size(); start += (size_t)blockSize)
    {
        const int n = (int)std::min ((size_t)blockSize, s.left.size() - start);
        float* l = s.left.data() + start;
        float* r = s.right.data() + start;
        switch (stage)
        {
            case Stage::delay:
                p.applyDelay (l, r, n);
                break;
            case Stage::reverb:
                p.applyReverb (l, r, n);
                break;
            case Stage::limiter:
                p.applyLimiter (l, r, n);
                break;
        }
    }
}

// Only the effects are prepared, at the given sample rate; prepareToPlay is not called.
std::unique_ptr<ZarvProcessor> preparedProcessor (double sampleRate)
{
    auto p = std::make_unique<ZarvProcessor>();
    p->prepareEffects (sampleRate);
    return p;
}

// Both tail stages on with the given mix, feedback and room size.
ZarvProcessor::FxSettings& withDelayAndReverb (ZarvProcessor& p, float mix, float feedback, float size)
{
    auto& fx = Access::fx (p);
    fx.delayOn = fx.reverbOn = true;
    fx.delayMix = fx.reverbMix = mix;
    fx.delayFb = feedback;
    fx.reverbSize = size;
    // Returns the settings so callers can change further fields after the call.
    return fx;
}

// The stages in the order of the audio callback.
void runAllStages (ZarvProcessor& p, Stereo& s)
{
    // Each stage processes the whole signal before the next one starts, rather than the three
    // taking turns block by block.
    run (p, Stage::delay, s);
    run (p, Stage::reverb, s);
    run (p, Stage::limiter, s);
}

// Largest magnitude over [from, min(to, size)); the defaults cover the whole vector.
float maxAbs (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

// The area and the centre of an echo lying within [from, to).
struct Echo
{
    double gain = 0.0;
    double position = 0.0;
};

// Sums the window's samples as the echo's area and divides their first moment by that area for its
// centre; a zero area gives position -1, from is clamped at 0 and to at the vector's end.
Echo echoIn (const std::vector<float>& x, double from, double to)
{
    Echo e;
    double moment = 0.0;
    for (auto i = (size_t)std::max (0.0, from); i < std::min ((size_t)to, x.size()); ++i)
    {
        e.gain += x[i];
        moment += (double)i * x[i];
    }
    e.position = e.gain != 0.0 ? moment / e.gain : -1.0;
    return e;
}

// Root mean square of count samples starting at from; the range is not checked against the
// vector's size.
double rms (const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += (double)x[i] * x[i];
    return std::sqrt (sum / (double)count);
}

// ---- preparation ----

struct ReverbLineSize
{
    // Which reverb line, its nominal length in samples at 48 kHz, and the buffer slots it must
    // have.
    int line;
    float nominalLength;
    size_t slots;
};

using ReverbLineAt48k = testing::TestWithParam<ReverbLineSize>;

TEST_P (ReverbLineAt48k, HasItsNominalLengthAndSlots)
{
    const auto [m, nominal, slots] = GetParam();
    const auto p = preparedProcessor (48000.0);
    EXPECT_NEAR (Access::reverbBaseLength (*p, m), nominal, 1.0e-3);
    EXPECT_EQ (Access::reverbLine (*p, m).buffer.size(), slots);
    // Prepared lines start writing at slot 0.
    EXPECT_EQ (Access::reverbLine (*p, m).writeIndex, 0);
}

INSTANTIATE_TEST_SUITE_P (
    Lines, ReverbLineAt48k,
    testing::Values (ReverbLineSize{0, 1995.84f, 2063}, ReverbLineSize{1, 2493.12f, 2561},
                     ReverbLineSize{2, 2761.92f, 2829}, ReverbLineSize{3, 2936.64f, 3004},
                     ReverbLineSize{4, 3568.32f, 3636}, ReverbLineSize{5, 3984.96f, 4052},
                     ReverbLineSize{6, 4562.88f, 4630}, ReverbLineSize{7, 4912.32f, 4980}),
    [] (const auto& info) { return ZarvTest::caseName ({"line" + std::to_string (info.param.line)}); });

TEST (EffectsPreparation, DelayAndPreDelayLinesAt48k)
{
    const auto p = preparedProcessor (48000.0);
    for (int c = 0; c < 2; ++c)
    {
        // At 48 kHz each delay channel holds 124804 slots, more than the 120000 samples of the
        // longest 2.5 s delay.
        EXPECT_EQ (Access::delayLine (*p, c).buffer.size(), 124804u);
        EXPECT_EQ (Access::delayLine (*p, c).writeIndex, 0);
    }
    EXPECT_EQ (Access::preDelay (*p).buffer.size(), 5284u);
    // The limiter's look-ahead is 72 samples at 48 kHz.
    EXPECT_EQ (Access::limiterLength (*p), 72);
}

TEST (EffectsPreparation, LinesHoldTheirLongestReadAtEveryRate)
{
    for (const double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        const auto p = preparedProcessor (rate);
        // The longest delay is 2.5 s; a reverb line is read at most 14 samples past its nominal length.
        EXPECT_GT ((double)Access::delayLine (*p, 0).buffer.size(), 2.5 * rate + 1.0) << rate;
        for (int m = 0; m < 8; ++m)
            EXPECT_GT ((float)Access::reverbLine (*p, m).buffer.size(),
                       Access::reverbBaseLength (*p, m) + 15.0f)
                << rate << " line " << m;
    }
}

// ---- delay ----

struct EchoCase
{
    const char* name;
    double rate;
    bool sync;
    // Beats per minute handed to updateTempo; the delay uses it only when sync is on.
    double tempo;
    float beats;
    // The free time control from 0 to 1; the cases map it to 0.01 × 200^time seconds, so 0.5 gives
    // 0.1414 s and 1 gives 2 s.
    float freeTime;
    float feedback;
    double seconds; // expected echo time
};

using DelayEcho = testing::TestWithParam<EchoCase>;

TEST_P (DelayEcho, ClickOnTheLeftPingPongsWithTheSetTime)
{
    const auto& c = GetParam();
    const auto p = preparedProcessor (c.rate);
    auto& fx = Access::fx (*p);
    fx.delayOn = true;
    fx.delayMix = 1.0f;
    fx.delayFb = c.feedback;
    fx.delaySync = c.sync;
    fx.delayBeats = c.beats;
    fx.delayTime = c.freeTime;
    p->updateTempo (c.tempo);

    // The expected echo time in samples; the buffer of 2.5t + 16 samples holds the first echo, the
    // second and a margin.
    const double t = c.seconds * c.rate;
    Stereo s ((size_t)(2.5 * t) + 16);
    s.left[0] = 1.0f;
    run (*p, Stage::delay, s);

    // First echo: the mono sum (half the click) times the wet gain 1.1, on the left only. A fractional
    // echo is split over two samples whose read positions are rounded apart in single precision, so its
    // area is exact only to about 1/128 of a sample's weight.
    const double areaTolerance = 2.0e-3;
    const auto first = echoIn (s.left, 0.5 * t, 1.5 * t);
    EXPECT_NEAR (first.gain, 0.55, areaTolerance);
    EXPECT_NEAR (first.position, t, 0.02);
    // The first echo is on the left only, so the right stays silent until halfway to the second.
    EXPECT_LT (maxAbs (s.right, 0, (size_t)(1.5 * t)), 1.0e-6f);

    // Second echo: the filtered first one fed back with 0.95 x feedback, on the right only. The
    // one-pole feedback filter keeps the echo's area and lags it by (1 - a) / a samples.
    const auto second = echoIn (s.right, 1.5 * t, 2.5 * t);
    EXPECT_NEAR (second.gain, 0.55 * 0.95 * c.feedback, areaTolerance);
    // Coefficient a of the one-pole filter in the feedback path, for a cutoff of 800 × 20^0.6 Hz
    // at this rate.
    const double lowpass = 1.0 - std::exp (-2.0 * M_PI * 800.0 * std::pow (20.0, 0.6) / c.rate);
    // With no feedback there is no second echo: its area is zero and echoIn reports position -1,
    // so only its area is checked.
    if (c.feedback > 0.0f)
    {
        EXPECT_NEAR (second.position, 2.0 * t + (1.0 - lowpass) / lowpass, 0.05);
    }
    // After the first echo the left channel stays silent, because the next echo has moved to the
    // right.
    EXPECT_LT (maxAbs (s.left, (size_t)(1.5 * t)), 1.0e-6f);
}

// Synced times are beats × 60 / tempo seconds: 0.75 beat at 120 is 0.375 s; a tempo of 10 is read
// as 20, so half a beat takes 1.5 s and a whole beat, 3 s, is capped at 2.5 s.
INSTANTIATE_TEST_SUITE_P (
    Times, DelayEcho,
    testing::Values (EchoCase{"freeHalf", 48000.0, false, 120.0, 1.0f, 0.5f, 0.0f, 0.14142136},
                     EchoCase{"freeHalfFeedback", 48000.0, false, 120.0, 1.0f, 0.5f, 0.5f, 0.14142136},
                     EchoCase{"freeHalf44k", 44100.0, false, 120.0, 1.0f, 0.5f, 0.5f, 0.14142136},
                     EchoCase{"freeShortest", 48000.0, false, 120.0, 1.0f, 0.0f, 0.5f, 0.01},
                     EchoCase{"freeLongest96k", 96000.0, false, 120.0, 1.0f, 1.0f, 0.9f, 2.0},
                     EchoCase{"sync120ThreeQuarters", 48000.0, true, 120.0, 0.75f, 0.0f, 0.5f, 0.375},
                     EchoCase{"sync240Quarter", 48000.0, true, 240.0, 0.25f, 0.0f, 0.0f, 0.0625},
                     EchoCase{"syncSlowTempoReadAs20", 48000.0, true, 10.0, 0.5f, 0.0f, 0.5f, 1.5},
                     EchoCase{"syncCappedAt2_5s", 48000.0, true, 10.0, 1.0f, 0.0f, 0.0f, 2.5}),
    [] (const auto& info) { return std::string (info.param.name); });

using BadTempo = testing::TestWithParam<double>;

TEST_P (BadTempo, IsIgnoredAndTheLastGoodTempoKept)
{
    const auto p = preparedProcessor (48000.0);
    auto& fx = Access::fx (*p);
    fx.delayOn = true;
    fx.delayMix = 1.0f;
    fx.delaySync = true;
    fx.delayBeats = 0.5f;

    p->updateTempo (90.0);
    p->updateTempo (GetParam());
    // A bad tempo leaves the stored tempo at the last good one, 90.
    EXPECT_EQ (Access::tempo (*p), 90.0);

    // Half a beat at 90 per minute is 16000 samples, a whole number, so the echo falls on a single
    // sample and its area is checked to 1e-4.
    const double t = 48000.0 * 60.0 / 90.0 * 0.5; // half a beat at 90 per minute
    Stereo s ((size_t)(1.5 * t));
    s.left[0] = 1.0f;
    run (*p, Stage::delay, s);
    const auto echo = echoIn (s.left, 0.5 * t, 1.5 * t);
    EXPECT_NEAR (echo.gain, 0.55, 1.0e-4);
    EXPECT_NEAR (echo.position, t, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Values, BadTempo,
                          testing::Values (0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()),
                          [] (const auto& info) { return "tempo" + ZarvTest::numberName (info.param); });

struct WildDelay
{
    const char* name;
    bool sync;
    float freeTime;
    float beats;
};

using DelayWithWildSettings = testing::TestWithParam<WildDelay>;

TEST_P (DelayWithWildSettings, StaysFiniteAndInsideItsLines)
{
    const auto& c = GetParam();
    const auto p = preparedProcessor (48000.0);
    auto& fx = Access::fx (*p);
    // Starts from the default settings, so only the wild value differs between cases.
    fx = ZarvProcessor::FxSettings{};
    fx.delayOn = true;
    fx.delayMix = 0.7f;
    fx.delayFb = 0.9f;
    fx.delaySync = c.sync;
    fx.delayTime = c.freeTime;
    fx.delayBeats = c.beats;

    Stereo s (48000);
    // Clicks every 97 samples on both channels, fed back at 0.9, keep the lines busy for the whole
    // second.
    for (size_t i = 0; i < s.left.size(); i += 97)
        s.left[i] = s.right[i] = 0.5f;
    run (*p, Stage::delay, s);
    EXPECT_TRUE (std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_TRUE (std::all_of (s.right.begin(), s.right.end(), [] (float x) { return std::isfinite (x); }));
}

INSTANTIATE_TEST_SUITE_P (Settings, DelayWithWildSettings,
                          testing::Values (WildDelay{"timeNaN", false, kNaN, 1.0f},
                                           WildDelay{"timeHuge", false, 1.0e9f, 1.0f},
                                           WildDelay{"timeVeryNegative", false, -1.0e9f, 1.0f},
                                           WildDelay{"timeInfinite", false, kInf, 1.0f},
                                           WildDelay{"beatsNaN", true, 0.0f, kNaN},
                                           WildDelay{"beatsNegative", true, 0.0f, -3.0f},
                                           WildDelay{"beatsHuge", true, 0.0f, 1.0e30f}),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- reverb ----

struct ReverbArrival
{
    double rate;
    float size;
};

using ReverbFirstArrival = testing::TestWithParam<ReverbArrival>;

TEST_P (ReverbFirstArrival, ComesAfterPreDelayAndShortestLine)
{
    const auto [rate, size] = GetParam();
    const auto p = preparedProcessor (rate);
    auto& fx = Access::fx (*p);
    fx.reverbOn = true;
    fx.reverbMix = 1.0f;
    fx.reverbSize = size;

    Stereo s ((size_t)(0.2 * rate));
    s.left[0] = 1.0f;
    run (*p, Stage::reverb, s);

    // Pre-delay of 10 ms read after its write, then line 0 at its scaled length plus the read offset.
    const double scale = 0.55 + 0.45 * size;
    const double arrival = (0.01 * rate - 1.0) + scale * 0.0297 * rate * 1.4 + 8.0;
    // The search starts at sample 1 and stops at the first magnitude of 1e-6 or more.
    size_t first = 1;
    while (first < s.left.size() && std::abs (s.left[first]) < 1.0e-6f)
        ++first;
    EXPECT_NEAR ((double)first, arrival, 2.0);
    // Some energy must reach the right channel from a left-only click.
    EXPECT_GT (maxAbs (s.right), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndSizes, ReverbFirstArrival,
                          testing::Values (ReverbArrival{48000.0, 0.0f}, ReverbArrival{48000.0, 1.0f},
                                           ReverbArrival{44100.0, 0.5f}, ReverbArrival{96000.0, 1.0f}),
                          [] (const auto& info)
                          {
                              return ZarvTest::caseName ({ZarvTest::numberName (info.param.rate) + "Hz",
                                                          "size" + ZarvTest::numberName (info.param.size)});
                          });

using ReverbTail = testing::TestWithParam<float>;

TEST_P (ReverbTail, FallsAboutSixtyDecibelsOverItsDecayTime)
{
    const float size = GetParam();
    const double rate = 48000.0;
    // The decay time grows from 0.3 s at size 0, through about 1.9 s at 0.5, to 12 s at size 1.
    const double decaySeconds = 0.3 * std::pow (40.0, size);
    const auto p = preparedProcessor (rate);
    auto& fx = Access::fx (*p);
    fx.reverbOn = true;
    fx.reverbMix = 1.0f;
    fx.reverbSize = size;

    const auto window = (size_t)(0.1 * rate);
    const auto early = (size_t)(0.2 * rate);
    const auto late = early + (size_t)(decaySeconds * rate);
    Stereo s (late + window);
    s.left[0] = 1.0f;
    run (*p, Stage::reverb, s);

    // Level change in dB between a 100 ms window starting 0.2 s in and the same window one decay
    // time later.
    const double drop = 20.0 * std::log10 (rms (s.left, late, window) / rms (s.left, early, window));
    EXPECT_LT (drop, -55.0);
    EXPECT_GT (drop, -75.0);
}

INSTANTIATE_TEST_SUITE_P (Sizes, ReverbTail, testing::Values (0.0f, 0.5f, 1.0f),
                          [] (const auto& info) { return "size" + ZarvTest::numberName (info.param); });

// ---- clearing ----

TEST (ClearEffects, SilencesTailsUntilNewInputArrives)
{
    const auto p = preparedProcessor (48000.0);
    // Both tails mixed at 0.8, with feedback 0.9 and the largest room, keep long tails running
    // before the clear.
    withDelayAndReverb (*p, 0.8f, 0.9f, 1.0f).delayTime = 0.3f;

    Stereo loud (24000);
    for (size_t i = 0; i < loud.left.size(); ++i)
        loud.left[i] = loud.right[i] = std::sin (0.05f * (float)i);
    runAllStages (*p, loud);

    // clearEffects must empty every line, so a second of silence afterwards comes out as exact
    // zeros.
    p->clearEffects();
    Stereo quiet (48000);
    runAllStages (*p, quiet);
    EXPECT_EQ (maxAbs (quiet.left), 0.0f);
    EXPECT_EQ (maxAbs (quiet.right), 0.0f);

    // A new click comes out of the limiter after its look-ahead and echoes at the set time again.
    Stereo click (24000);
    click.left[0] = 0.5f;
    runAllStages (*p, click);
    // The click leaves the limiter 72 samples late, the look-ahead at 48 kHz.
    EXPECT_GT (std::abs (click.left[72]), 0.01f);
    // A free time of 0.3 gives 0.01 × 200^0.3 s, about 2352 samples; the echo is looked for in the
    // four samples after that plus the 72-sample look-ahead.
    const double t = 48000.0 * std::pow (200.0, 0.3) * 0.01;
    EXPECT_GT (maxAbs (click.left, (size_t)t + 72, (size_t)t + 76), 0.03f);
}

// ---- limiter ----

struct Lookahead
{
    double rate;
    int samples;
};

using LimiterLookahead = testing::TestWithParam<Lookahead>;

TEST_P (LimiterLookahead, DelaysQuietSignalsByItsLengthAtUnityGain)
{
    const auto [rate, length] = GetParam();
    const auto p = preparedProcessor (rate);
    // Lengths scale with rate, e.g. 72 at 48 kHz and 144 at 96 kHz, while 4 kHz gets 8 rather than
    // a proportional 6.
    EXPECT_EQ (Access::limiterLength (*p), length);

    Stereo s (4096);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        s.left[i] = 0.8f * std::sin (0.01f * (float)i);
        s.right[i] = -0.5f * std::cos (0.02f * (float)i);
    }
    const Stereo input = s;
    // Blocks of 100 samples are longer than some of these look-aheads and shorter than others.
    run (*p, Stage::limiter, s, 0, 100);

    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const float expectedL = i < (size_t)length ? 0.0f : input.left[i - (size_t)length];
        const float expectedR = i < (size_t)length ? 0.0f : input.right[i - (size_t)length];
        // Peaks of 0.8 and 0.5 stay below the threshold, so the output is the input delayed, equal
        // to the bit.
        ASSERT_EQ (s.left[i], expectedL) << "sample " << i;
        ASSERT_EQ (s.right[i], expectedR) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LimiterLookahead,
                          testing::Values (Lookahead{4000.0, 8}, Lookahead{22050.0, 33},
                                           Lookahead{44100.0, 66}, Lookahead{48000.0, 72},
                                           Lookahead{96000.0, 144}, Lookahead{192000.0, 288}),
                          [] (const auto& info) { return ZarvTest::numberName (info.param.rate) + "Hz"; });

using LimiterSquareWave = testing::TestWithParam<double>;

TEST_P (LimiterSquareWave, OfAmplitudeTwoComesOutBelowOneAndReturnsToUnity)
{
    const double rate = GetParam();
    const auto p = preparedProcessor (rate);
    const auto loud = (size_t)(0.3 * rate);
    const auto probe = (size_t)(1.2 * rate);
    const float probeLevel = 0.1f;

    Stereo s (loud + probe);
    for (size_t i = 0; i < loud; ++i)
        s.left[i] = s.right[i] = (i / 40) % 2 == 0 ? 2.0f : -2.0f;
    for (size_t i = loud; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = probeLevel;
    run (*p, Stage::limiter, s);

    // The gain has fallen before the first loud sample leaves the look-ahead, so the hard clamp is
    // never what keeps it in range; it then settles at the threshold.
    EXPECT_LE (maxAbs (s.left), 0.9f);
    // In the second half of the loud part the output peak settles at 0.891, so the gain on the ±2
    // wave is about 0.891 / 2.
    EXPECT_NEAR (maxAbs (s.left, loud / 2, loud), 0.891f, 1.0e-3f);

    // After the last loud sample has left the window the gain rises with a 120 ms time constant.
    const int length = Access::limiterLength (*p);
    // The last loud sample leaves the look-ahead window length - 1 samples after the loud part
    // ends.
    const auto windowClear = loud + (size_t)length - 1;
    const auto oneTimeConstant = windowClear + (size_t)(0.12 * rate);
    // Rising from 0.891 / 2 towards 1 with a 120 ms time constant, the gain after one constant is
    // 1 - (1 - 0.4455) × e^-1, about 0.796.
    EXPECT_NEAR (s.left[oneTimeConstant] / probeLevel, 1.0 - (1.0 - 0.891 / 2.0) * std::exp (-1.0), 5.0e-3);
    // By the end of the probe the gain is back within 0.1% of unity.
    EXPECT_NEAR (s.left.back() / probeLevel, 1.0, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, LimiterSquareWave, testing::Values (8000.0, 44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return ZarvTest::numberName (info.param) + "Hz"; });

struct BadSample
{
    const char* name;
    float value;
    int channel;
};

using LimiterBadSample = testing::TestWithParam<BadSample>;

TEST_P (LimiterBadSample, ComesOutAsSilenceWithoutDisturbingTheRest)
{
    const auto& c = GetParam();
    const auto p = preparedProcessor (48000.0);
    Stereo s (1000);
    std::fill (s.left.begin(), s.left.end(), 0.5f);
    std::fill (s.right.begin(), s.right.end(), -0.5f);
    (c.channel == 0 ? s.left : s.right)[100] = c.value;
    run (*p, Stage::limiter, s);

    // The bad sample leaves the look-ahead at 100 + 72; from sample 72 on, every other output
    // equals the steady input, so the gain was not disturbed.
    const size_t bad = 100 + 72;
    for (size_t i = 72; i < s.left.size(); ++i)
    {
        ASSERT_EQ (s.left[i], i == bad && c.channel == 0 ? 0.0f : 0.5f) << "sample " << i;
        ASSERT_EQ (s.right[i], i == bad && c.channel == 1 ? 0.0f : -0.5f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Values, LimiterBadSample,
                          testing::Values (BadSample{"nanLeft", kNaN, 0}, BadSample{"nanRight", kNaN, 1},
                                           BadSample{"infLeft", kInf, 0},
                                           BadSample{"minusInfRight", -kInf, 1}),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
struct LimiterShape
{
    double rate;
    int block;
};

class LimiterAgainstReference : public ::testing::TestWithParam<LimiterShape>
{
};
} // namespace

// Swells and single spikes well above the threshold, with silent stretches longer than the
// look-ahead between them (where the limiter falls back to a plain delay) and a non-finite sample:
// the window's largest peak must be found exactly, so the output equals the sample-by-sample scan's.
TEST_P (LimiterAgainstReference, GivesTheSameSamples)
{
    const auto [rate, block] = GetParam();
    auto p = preparedProcessor (rate);
    Zarv::Testing::ReferenceOutputStages reference (rate);
    Stereo in ((size_t)(0.5 * rate));
    // A fixed-seed linear congruential generator makes the same noise on each run; its top 24
    // bits, scaled by 2^-24 and shifted down by 0.5, give values in [-0.5, 0.5).
    std::uint32_t random = 12345u;
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        random = random * 1664525u + 1013904223u;
        const float noise = (float)(random >> 8) / 16777216.0f - 0.5f;
        // Every third stretch of 2000 samples is silent, longer than any look-ahead tested here.
        const bool silent = (i / 2000) % 3 == 2;
        const float swell = 3.0f * (float)std::sin (0.0007 * (double)i);
        // A slow swell up to 3 times the noise on the left, plus a spike of 4 every 997 samples.
        in.left[i] = silent ? 0.0f : swell * noise + (i % 997 == 0 ? 4.0f : 0.0f);
        in.right[i] = silent ? 0.0f : 0.5f * noise;
    }
    // A single NaN on the right, inside the first stretch.
    in.right[1234] = kNaN;

    Stereo out = in, expected = in;
    for (size_t start = 0; start < in.left.size(); start += (size_t)block)
    {
        const int n = (int)std::min ((size_t)block, in.left.size() - start);
        p->applyLimiter (out.left.data() + start, out.right.data() + start, n);
        reference.limiter (expected.left.data() + start, expected.right.data() + start, n);
    }
    // Exact equality: the block-based peak search must give the reference's samples to the bit.
    EXPECT_EQ (out.left, expected.left);
    EXPECT_EQ (out.right, expected.right);
}

// Blocks of 7 at 4 kHz are shorter than that rate's look-ahead of 8.
INSTANTIATE_TEST_SUITE_P (Limiter, LimiterAgainstReference,
                          ::testing::Values (LimiterShape{48000.0, 512}, LimiterShape{44100.0, 100},
                                             LimiterShape{96000.0, 1000}, LimiterShape{4000.0, 7}),
                          [] (const ::testing::TestParamInfo<LimiterShape>& info) {
                              return std::to_string ((int)info.param.rate) + "Hz_block" +
                                     std::to_string (info.param.block);
                          });

TEST (EffectsBeforePreparation, PassSignalSafely)
{
    ZarvProcessor p;
    auto& fx = Access::fx (p);
    // prepareEffects is never called on this processor, yet the stages must still run with these
    // settings.
    fx.delayMix = fx.reverbMix = 0.5f;
    fx.delayFb = 0.9f;
    Stereo s (256);
    // A sample of 3.0 and a NaN must come out finite and within ±1, with the NaN's place at
    // exactly 0.
    s.left[3] = 3.0f;
    s.right[7] = kNaN;
    runAllStages (p, s);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (s.left[i]) && std::abs (s.left[i]) <= 1.0f) << "sample " << i;
        ASSERT_TRUE (std::isfinite (s.right[i]) && std::abs (s.right[i]) <= 1.0f) << "sample " << i;
    }
    EXPECT_EQ (s.right[7], 0.0f);
}

// ---- real-time safety ----

TEST (EffectsProcessing, AllocatesNothingAfterPreparation)
{
    const auto p = preparedProcessor (48000.0);
    auto& fx = withDelayAndReverb (*p, 0.6f, 0.7f, 0.8f);

    Stereo s (48000);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = 2.0f * std::sin (0.01f * (float)i);
    s.left[500] = kNaN;

    // Everything allocated by the setup above happens before the scope starts counting.
    Zarv::Testing::AllocationScope scope;
    for (const bool sync : {false, true})
    {
        fx.delaySync = sync;
        // The unsynced pass gets a NaN tempo, which is ignored, and the synced pass gets 97 per
        // minute.
        p->updateTempo (sync ? 97.0 : kNaN);
        runAllStages (*p, s);
        // clearEffects is counted as well.
        p->clearEffects();
    }
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace

namespace
{
// A decaying tone burst of the given length and level, then silence up to the signal's end.
void addBurst (Stereo& s, size_t from, size_t length, float level)
{
    // Adds into the existing samples and stops at the signal's end if the burst would run past it.
    for (size_t i = 0; i < length && from + i < s.left.size(); ++i)
    {
        // The envelope falls from level to level × e^-3 over the burst; the two channels use
        // different sine rates and phases.
        const float envelope = level * std::exp (-3.0f * (float)i / (float)length);
        s.left[from + i] += envelope * std::sin (0.05f * (float)i);
        s.right[from + i] += envelope * std::sin (0.031f * (float)i + 1.0f);
    }
}

double errorToSignalDb (const Stereo& out, const Stereo& reference)
{
    double error = 0.0, signal = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        const double dl = (double)out.left[i] - reference.left[i];
        const double dr = (double)out.right[i] - reference.right[i];
        error += dl * dl + dr * dr;
        signal +=
            (double)reference.left[i] * reference.left[i] + (double)reference.right[i] * reference.right[i];
    }
    // Error energy over reference energy in dB; flooring the error at 1e-300 turns identical
    // outputs into a large finite negative number rather than the log of zero, and the reference
    // must carry energy.
    return 10.0 * std::log10 (std::max (error, 1e-300) / signal);
}

struct RestCase
{
    const char* name;
    float level;
    double silenceSeconds;
};

class StagesAfterRest : public ::testing::TestWithParam<RestCase>
{
};
} // namespace

// The delay and reverb rest through a long silence and the limiter passes it untouched; the sound
// after it must match stages that never rested, modulation phases and all. Told which blocks are
// silence, as the audio callback tells them, the stages give the same samples to the bit as when
// they look for themselves, and call silent only output that is.
TEST_P (StagesAfterRest, MatchTheReferenceStagesWithinAHundredDecibels)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto& c = GetParam();
    auto p = preparedProcessor (rate);
    auto& fx = withDelayAndReverb (*p, 0.5f, 0.5f, 0.45f);
    // A second processor with a copy of the same settings, run with silence hints.
    auto told = preparedProcessor (rate);
    Access::fx (*told) = fx;
    Zarv::Testing::ReferenceOutputStages reference (rate);

    const auto silence = (size_t)(c.silenceSeconds * rate);
    const size_t burst = 24000;
    // A burst, a silence of 8 or 60 s, a second burst, then two bursts' length of tail.
    Stereo in (burst + silence + 3 * burst);
    addBurst (in, 0, burst, c.level);
    addBurst (in, burst + silence, burst, c.level);

    Stereo out = in, expected = in, toldOut = in;
    int silentBlocks = 0;
    for (size_t start = 0; start < in.left.size(); start += block)
    {
        const int n = (int)std::min ((size_t)block, in.left.size() - start);
        p->applyDelay (out.left.data() + start, out.right.data() + start, n);
        p->applyReverb (out.left.data() + start, out.right.data() + start, n);
        p->applyLimiter (out.left.data() + start, out.right.data() + start, n);
        // The reference delay is given a tempo of 120.
        reference.delay (fx, 120.0, expected.left.data() + start, expected.right.data() + start, n);
        reference.reverb (fx, expected.left.data() + start, expected.right.data() + start, n);
        reference.limiter (expected.left.data() + start, expected.right.data() + start, n);

        float* l = toldOut.left.data() + start;
        float* r = toldOut.right.data() + start;
        // A block counts as silent here only when both input channels are exactly zero.
        bool silent = maxAbs (in.left, start, start + size_t (n)) == 0.0f &&
                      maxAbs (in.right, start, start + size_t (n)) == 0.0f;
        // Each stage takes the hint and returns whether its output is silent, and that result
        // becomes the next stage's hint.
        silent = told->applyDelay (l, r, n, silent);
        silent = told->applyReverb (l, r, n, silent);
        if (silent)
        {
            ++silentBlocks;
            // A block reported silent must hold exact zeros.
            ASSERT_EQ (maxAbs (toldOut.left, start, start + size_t (n)), 0.0f) << "block at " << start;
            ASSERT_EQ (maxAbs (toldOut.right, start, start + size_t (n)), 0.0f) << "block at " << start;
        }
        told->applyLimiter (l, r, n, silent);
    }
    // Stages that rest must stay within 100 dB of the reference, which never rests.
    EXPECT_LT (errorToSignalDb (out, expected), -100.0);
    // At least one block was reported silent, so the resting path was exercised.
    EXPECT_GT (silentBlocks, 0);
    // The hints change nothing: both processors' outputs are equal to the bit.
    EXPECT_EQ (toldOut.left, out.left);
    EXPECT_EQ (toldOut.right, out.right);
}

INSTANTIATE_TEST_SUITE_P (Effects, StagesAfterRest,
                          ::testing::Values (RestCase{"quietBurstsAfterShortRest", 0.3f, 8.0},
                                             RestCase{"loudBurstsAfterShortRest", 3.0f, 8.0},
                                             RestCase{"quietBurstsAfterLongRest", 0.3f, 60.0}),
                          [] (const ::testing::TestParamInfo<RestCase>& info)
                          { return std::string (info.param.name); });

namespace
{
struct ReverbShape
{
    double rate;
    int block;
    float size;
};

using ReverbCase = std::tuple<ReverbShape, bool>; // and whether eight samples go at a time

// Names cases such as "48000Hz_block512_size45_wide", with the size given in whole percent,
// truncated.
std::string reverbCaseName (const ::testing::TestParamInfo<ReverbCase>& info)
{
    const auto& [c, wide] = info.param;
    return std::to_string ((int)c.rate) + "Hz_block" + std::to_string (c.block) + "_size" +
           std::to_string ((int)(c.size * 100.0f)) + (wide ? "_wide" : "_narrow");
}

class ReverbAgainstReference : public ::testing::TestWithParam<ReverbCase>
{
protected:
    // allowWideReverb is a global setting, so each case switches eight-sample processing back on
    // for whatever runs next.
    void TearDown() override { Zarv::allowWideReverb (true); }
};
} // namespace

// The reverb reads whole stretches of its lines ahead and filters several samples at once, four or,
// where the processor can, eight; at every rate, any block size (odd ones included) and every room
// size it must still sound like the plain sample-by-sample network. A burst, its tail, a second
// burst over the tail, then the tail again.
TEST_P (ReverbAgainstReference, StaysWithinAHundredDecibels)
{
    const auto& [c, wide] = GetParam();
    Zarv::allowWideReverb (wide);
    auto p = preparedProcessor (c.rate);
    // The delay is turned off and only applyReverb runs, so the comparison isolates the reverb.
    auto& fx = withDelayAndReverb (*p, 0.6f, 0.0f, c.size);
    fx.delayOn = false;
    Zarv::Testing::ReferenceOutputStages reference (c.rate);

    const auto burst = (size_t)(0.25 * c.rate);
    // 1.5 s of signal holding a 0.25 s burst at 0.5 and a louder one at 0.75 s, laid over the
    // first burst's tail.
    Stereo in ((size_t)(1.5 * c.rate));
    addBurst (in, 0, burst, 0.5f);
    addBurst (in, 3 * burst, burst, 0.8f);

    Stereo out = in, expected = in;
    for (size_t start = 0; start < in.left.size(); start += (size_t)c.block)
    {
        const int n = (int)std::min ((size_t)c.block, in.left.size() - start);
        p->applyReverb (out.left.data() + start, out.right.data() + start, n);
        reference.reverb (fx, expected.left.data() + start, expected.right.data() + start, n);
    }
    EXPECT_LT (errorToSignalDb (out, expected), -100.0);
}

// Each shape runs with wide on and off; block sizes range from 1 to 4096 samples and rates from 3
// kHz to 192 kHz.
INSTANTIATE_TEST_SUITE_P (
    RatesBlocksAndSizes, ReverbAgainstReference,
    ::testing::Combine (::testing::Values (ReverbShape{48000.0, 512, 0.45f}, ReverbShape{48000.0, 1, 0.45f},
                                           ReverbShape{48000.0, 7, 0.0f}, ReverbShape{48000.0, 100, 1.0f},
                                           ReverbShape{48000.0, 4096, 0.45f}, ReverbShape{44100.0, 441, 0.3f},
                                           ReverbShape{96000.0, 64, 0.8f}, ReverbShape{192000.0, 2048, 1.0f},
                                           ReverbShape{8000.0, 333, 0.0f}, ReverbShape{3000.0, 256, 0.0f}),
                        ::testing::Bool()),
    reverbCaseName);
