// Every factory program played through fixed scenarios at 48 kHz: with the own transform the
// engine's output must match its recorded fingerprint bit for bit, the output stages must stay more
// than 100 dB below the signal away from the plain reference stages, and the library's transform
// must keep the whole output within 100 dB of the own transform's.
#include "engine/processor/EffectsTestAccess.h"
#include "engine/processor/ReferenceOutputStages.h"
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/FactoryPatches.h"
#include "support/ScopedFftImplementation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocksPerHalfSecond = 47;
constexpr float kVelocity = 100.0f / 127.0f;
constexpr double kMaxErrorToSignal = 1.0e-10; // -100 dB in energy

struct NoteEvent
{
    int block;
    int note;
    bool on;
};

struct Scenario
{
    std::string name;
    int blocks;
    std::vector<NoteEvent> events;
};

// Builds count consecutive semitones starting at firstNote, all struck at onBlock and all released
// at offBlock; the note-ons come first in the vector. For example, heldChord (48, 12, 0, 188)
// holds notes 48 to 59 from block 0 until block 188.
std::vector<NoteEvent> heldChord (int firstNote, int count, int onBlock, int offBlock)
{
    std::vector<NoteEvent> events;
    for (int k = 0; k < count; ++k)
        events.push_back ({onBlock, firstNote + k, true});
    for (int k = 0; k < count; ++k)
        events.push_back ({offBlock, firstNote + k, false});
    return events;
}

// Four-note chords every half second; each chord's note-offs come with the next chord's note-ons,
// so release tails overlap and long releases pile voices up until they are taken over.
std::vector<NoteEvent> chordSequence()
{
    const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    std::vector<NoteEvent> events;
    // c runs over nine boundaries, from 0 to 8. At c = 0 there is only the first chord's note-ons,
    // and at c = 8 there is only the release of chords[3]. Offs are pushed before ons, so a note
    // shared by two chords, such as 60, is released and then struck again within the same block.
    for (int c = 0; c <= 8; ++c)
    {
        const int block = c * kBlocksPerHalfSecond;
        if (c > 0)
            for (int note : chords[(c - 1) % 4])
                events.push_back ({block, note, false});
        if (c < 8)
            for (int note : chords[c % 4])
                events.push_back ({block, note, true});
    }
    return events;
}

// The steal case holds the twelve notes 48 to 59 for four half seconds. At block 94 it adds note
// 72 on top of them, and note 72 is released with the others at block 188.
std::vector<Scenario> scenarios()
{
    auto steal = heldChord (48, 12, 0, 4 * kBlocksPerHalfSecond);
    steal.push_back ({2 * kBlocksPerHalfSecond, 72, true});
    steal.push_back ({4 * kBlocksPerHalfSecond, 72, false});
    return {
        {"idle", 2 * kBlocksPerHalfSecond, {}},
        // Held well past the end of every program's map, then a long tail into silence.
        {"one", 20 * kBlocksPerHalfSecond, heldChord (60, 1, 0, 12 * kBlocksPerHalfSecond)},
        {"chord", 10 * kBlocksPerHalfSecond, heldChord (48, 12, 0, 6 * kBlocksPerHalfSecond)},
        {"sequence", 10 * kBlocksPerHalfSecond, chordSequence()},
        {"steal", 6 * kBlocksPerHalfSecond, steal},
    };
}

// FNV-1a over the bits of every sample.
struct Fingerprint
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    // memcpy reads each float's exact bit pattern, so even 0.0 and -0.0 hash differently. The four
    // bytes are fed in from the lowest to the highest.
    void add (const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                value ^= (bits >> (8 * byte)) & 0xFFu;
                value *= 0x100000001b3ull;
            }
        }
    }
};

// errorEnergy is the summed squared gap between the processor's stages and the reference stages.
// signalEnergy is the energy of the reference output. Both are accumulated in double across every
// block.
struct Outcome
{
    std::uint64_t engineFingerprint;
    double errorEnergy;
    double signalEnergy;
    std::vector<float> output; // left and right of every block, after the processor's stages
};

// The delay and reverb are run only when the program's effect flags are set. The limiter is run on
// every block. The order must match applyReferenceStages, or the two paths would not be
// comparable.
void applyStages (ZarvProcessor& p, float* left, float* right)
{
    const auto& fx = EffectsTestAccess::fx (p);
    if (fx.delayOn)
        p.applyDelay (left, right, kBlock);
    if (fx.reverbOn)
        p.applyReverb (left, right, kBlock);
    p.applyLimiter (left, right, kBlock);
}

// Applies the same sequence as applyStages, but through the reference object. The delay is also
// given the processor's tempo.
void applyReferenceStages (ZarvProcessor& p, Zarv::Testing::ReferenceOutputStages& reference, float* left,
                           float* right)
{
    const auto& fx = EffectsTestAccess::fx (p);
    if (fx.delayOn)
        reference.delay (fx, EffectsTestAccess::tempo (p), left, right, kBlock);
    if (fx.reverbOn)
        reference.reverb (fx, left, right, kBlock);
    reference.limiter (left, right, kBlock);
}

// The engine renders the scenario once; its output runs through the processor's stages and
// through the reference stages side by side.
Outcome play (int program, const Scenario& scenario, Zarv::FftImplementation implementation)
{
    // The chosen object lives until play returns, so prepareToPlay and every render below are
    // created after it and run while it exists.
    const Zarv::Testing::ScopedFftImplementation chosen (implementation);
    auto p = std::make_unique<ZarvProcessor>();
    p->setCurrentProgram (program);
    p->prepareToPlay (kRate, kBlock);
    Zarv::Testing::ReferenceOutputStages reference (kRate);

    Fingerprint fingerprint;
    Outcome outcome{0, 0.0, 0.0, {}};
    // The output holds two channels of kBlock samples per block. For the 940-block "one" scenario,
    // that is 962,560 floats.
    outcome.output.reserve (size_t (scenario.blocks) * 2 * kBlock);
    std::vector<float> dryL (kBlock), dryR (kBlock), outL (kBlock), outR (kBlock), refL (kBlock),
        refR (kBlock);
    for (int block = 0; block < scenario.blocks; ++block)
    {
        // Every event is scanned on every block. Events for the current block are sent to the
        // engine in vector order before that block is rendered, which keeps the offs ahead of the
        // ons from chordSequence.
        for (const auto& event : scenario.events)
            if (event.block == block)
            {
                if (event.on)
                    p->engine.noteOn (event.note, kVelocity);
                else
                    p->engine.noteOff (event.note);
            }

        // The dry buffers are cleared each block so the engine never starts from the previous
        // block's samples.
        std::fill (dryL.begin(), dryL.end(), 0.0f);
        std::fill (dryR.begin(), dryR.end(), 0.0f);
        p->engine.render (dryL.data(), dryR.data(), kBlock);
        // Only the dry engine output is hashed, so the effect stages cannot change the
        // fingerprint.
        fingerprint.add (dryL.data(), kBlock);
        fingerprint.add (dryR.data(), kBlock);

        // Both paths start from identical copies of the dry block. The processor and the reference
        // object each carry their own state from block to block.
        outL = refL = dryL;
        outR = refR = dryR;
        applyStages (*p, outL.data(), outR.data());
        applyReferenceStages (*p, reference, refL.data(), refR.data());
        // The output is stored block by block, with kBlock left samples followed by kBlock right
        // samples.
        outcome.output.insert (outcome.output.end(), outL.begin(), outL.end());
        outcome.output.insert (outcome.output.end(), outR.begin(), outR.end());
        for (int i = 0; i < kBlock; ++i)
        {
            const double dl = double (outL[size_t (i)]) - double (refL[size_t (i)]);
            const double dr = double (outR[size_t (i)]) - double (refR[size_t (i)]);
            outcome.errorEnergy += dl * dl + dr * dr;
            outcome.signalEnergy +=
                double (refL[size_t (i)]) * refL[size_t (i)] + double (refR[size_t (i)]) * refR[size_t (i)];
        }
    }
    outcome.engineFingerprint = fingerprint.value;
    return outcome;
}

// The engine's output, recorded per program in the order of scenarios(). A stolen voice fades out
// instead of stopping at once, so the scenarios that take voices over were recorded again then.
const std::map<std::string, std::vector<std::uint64_t>>& recordedFingerprints()
{
    // Each vector lists one value per scenario, in the order that scenarios() returns them. A
    // program whose name is missing from the table fails the match.
    static const std::map<std::string, std::vector<std::uint64_t>> table{
        {"Init",
         {0xd0845de5a967a325ull, 0xa649f979c7c1b096ull, 0xc39d33fad456f2b8ull, 0x1be57f73b638be6eull,
          0x834ace7b1106b912ull}},
        {"Copper pluck",
         {0xd0845de5a967a325ull, 0x152432b96d21fa3bull, 0xfb85e0cac37cae80ull, 0xc01f560de0ea41ceull,
          0xc6f383bb249fddeaull}},
        {"Glass bell",
         {0xd0845de5a967a325ull, 0xe14c28d3c5e9586bull, 0x7c77450e6d805832ull, 0x7ff046c004310fa6ull,
          0xb10f38b46dbb2a22ull}},
        {"Rubber bass",
         {0xd0845de5a967a325ull, 0xa1ea12241d461104ull, 0x55d027beb9b3d78eull, 0x71f7c80dfeac49c4ull,
          0x9f93fae8fdcb2531ull}},
        {"Snare",
         {0xd0845de5a967a325ull, 0x142113360a9a9f5cull, 0xd3c9ac0404517b2eull, 0x3e1982e8a0acb946ull,
          0xdc76a05e49e286f1ull}},
        {"Breath flute",
         {0xd0845de5a967a325ull, 0xf98ee28bf9d3dff7ull, 0xdd375e791fc96dc2ull, 0x42bf7919ee261349ull,
          0xb3446c6343be7c0aull}},
        {"Talking pad",
         {0xd0845de5a967a325ull, 0x470d201d178596c5ull, 0xf12823b0f94d8e77ull, 0x331b83925b39e162ull,
          0x1b4a8cab08df941eull}},
        {"Aurora pad",
         {0xd0845de5a967a325ull, 0x2a056611e0d581e3ull, 0x1c50b830b06be173ull, 0xa7ca21bde673fc5cull,
          0x6f629f0ad828572eull}},
        {"Zap",
         {0xd0845de5a967a325ull, 0xcec928d4816121dfull, 0xf5b7fb8319246d57ull, 0x9712366ef3b6fcd5ull,
          0xf1742d40dd32a2ccull}},
        {"Hollow keys",
         {0xd0845de5a967a325ull, 0x925f825cebfb591full, 0xf8094c35aa8613e2ull, 0x74fff1db65c2009cull,
          0xc67dc7f01ccc5fd4ull}},
        {"Vowel scan",
         {0xd0845de5a967a325ull, 0x96cfd615a02e80bdull, 0xce51e5c506e40db5ull, 0xc530755271a3725aull,
          0x3f36776a40674fb1ull}},
        {"Sweep pluck",
         {0xd0845de5a967a325ull, 0xb87cec661bb4dfdeull, 0xc7cbc24435e64245ull, 0x549cbf31b41c4bc9ull,
          0xfcb5854b11732309ull}},
    };
    return table;
}

double differenceEnergy (const std::vector<float>& a, const std::vector<float>& b)
{
    double energy = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        const double d = double (a[i]) - double (b[i]);
        energy += d * d;
    }
    // A length mismatch returns HUGE_VAL, so any ratio built from it fails the 100 dB check
    // instead of comparing only a prefix.
    return a.size() == b.size() ? energy : HUGE_VAL;
}

class ProgramRender : public ::testing::TestWithParam<int>
{
};

TEST_P (ProgramRender, EngineIsUnchangedAndStagesAndLibraryTransformStayWithinAHundredDecibels)
{
    const int program = GetParam();
    const std::string name = Zarv::factoryPatches()[size_t (program)].name.toStdString();
    const auto all = scenarios();
    const auto recorded = recordedFingerprints().find (name);

    std::ostringstream actual;
    actual << "{\"" << name << "\", {";
    // allMatch stays false when the program has no recording, which also keeps recorded from being
    // dereferenced below.
    bool allMatch = recorded != recordedFingerprints().end();
    for (size_t s = 0; s < all.size(); ++s)
    {
        const auto outcome = play (program, all[s], Zarv::FftImplementation::own);
        // The fingerprints are written in the same form as a row of recordedFingerprints, so the
        // failure message can be pasted straight into the table.
        actual << (s > 0 ? ", " : "") << "0x" << std::hex << outcome.engineFingerprint << "ull" << std::dec;
        if (allMatch && recorded->second[s] != outcome.engineFingerprint)
            allMatch = false;

        // A silent reference output would make the ratio divide by zero, so in that case the error
        // must be exactly zero instead.
        if (outcome.signalEnergy == 0.0)
            EXPECT_EQ (outcome.errorEnergy, 0.0) << all[s].name;
        else
            EXPECT_LT (outcome.errorEnergy / outcome.signalEnergy, kMaxErrorToSignal)
                << all[s].name << ": " << 10.0 * std::log10 (outcome.errorEnergy / outcome.signalEnergy)
                << " dB";

        // This makes a second, independent render from a fresh processor. It is compared on the
        // final processed output rather than by fingerprint, because only the 100 dB bound is
        // required here.
        const auto library = play (program, all[s], Zarv::FftImplementation::library);
        const double libraryError = differenceEnergy (library.output, outcome.output);
        // Measuring the difference from an all-zero vector of the same length gives the energy of
        // the own transform's processed output.
        const double signal = differenceEnergy (outcome.output, std::vector<float> (outcome.output.size()));
        if (signal == 0.0)
            EXPECT_EQ (libraryError, 0.0) << all[s].name << " with the library's transform";
        else
            EXPECT_LT (libraryError / signal, kMaxErrorToSignal)
                << all[s].name
                << " with the library's transform: " << 10.0 * std::log10 (libraryError / signal) << " dB";
    }
    actual << "}},";
    // A single expectation covers all five scenarios, so one failure message reports every current
    // fingerprint together.
    EXPECT_TRUE (allMatch) << "engine output differs from the recording; today's fingerprints:\n"
                           << actual.str();
}

std::string programName (const ::testing::TestParamInfo<int>& info)
{
    // Each character that is not a letter or digit becomes an underscore, so "Copper pluck" turns
    // into "Copper_pluck" as the test's name.
    std::string name = Zarv::factoryPatches()[size_t (info.param)].name.toStdString();
    for (auto& c : name)
        if (!std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}

// One test is created for each index from zero up to the number of factory patches, and
// programName names each one.
INSTANTIATE_TEST_SUITE_P (FactoryPrograms, ProgramRender,
                          ::testing::Range (0, int (Zarv::factoryPatches().size())), programName);

} // namespace
