// The built LV2 bundle, loaded and played by a real lilv host.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include <unistd.h>

using Zarv::Testing::Lv2TestHost;

namespace
{
constexpr const char* kUri = "urn:velkori:zarv";
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

// The folder of bundles to load: the build's own, or another copy of it (an installed one) named
// by ZARV_TEST_LV2_PATH.
std::string lv2Path()
{
    const char* other = std::getenv ("ZARV_TEST_LV2_PATH");
    return other != nullptr && *other != '\0' ? other : ZARV_LV2_PATH;
}

// A state that selects a factory program by number, as the bundle's own presets do.
std::string programState (int program)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
           "<urn:zarv-test:program> a pset:Preset ; lv2:appliesTo <urn:velkori:zarv> ;\n"
           "  state:state [ <urn:velkori:zarv:Program> \"" +
           std::to_string (program) + "\"^^xsd:int ] .\n";
}

float peakOf (const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, samples.size()); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

bool allFiniteWithinUnity (const std::vector<float>& samples)
{
    for (auto s : samples)
        if (!std::isfinite (s) || std::abs (s) > 1.0f)
            return false;
    return true;
}
} // namespace

TEST (Lv2Plugin, FoundWithItsIdentity)
{
    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.foundPlugin());
    EXPECT_EQ (host.pluginName(), "Zarv");
    EXPECT_EQ (host.numAudioOutputs(), 2);
}

TEST (Lv2Plugin, InstantiatesAndRunsWithMidi)
{
    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));

    host.render (int (kSampleRate / 2), {Lv2TestHost::noteOn (0, 60, 100), Lv2TestHost::noteOff (12000, 60)});

    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_EQ (host.output (channel).size(), size_t (kSampleRate / 2));
        EXPECT_TRUE (allFiniteWithinUnity (host.output (channel)));
    }
}

TEST (Lv2Plugin, RunsWithShortAndUnevenBlocks)
{
    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (44100.0, 256));
    for (int frames : {1, 7, 256, 100, 0, 255})
        host.run (frames, {Lv2TestHost::noteOn (0, 48, 90)});
    EXPECT_EQ (host.output (0).size(), size_t (1 + 7 + 256 + 100 + 0 + 255));
    EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
}

TEST (Lv2Plugin, StateAndPresetsReachTheHost)
{
    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    EXPECT_FALSE (host.presetUris().empty());

    const auto saved = host.saveState();
    ASSERT_FALSE (saved.empty());
    EXPECT_NE (saved.find ("urn:velkori:zarv"), std::string::npos);

    Lv2TestHost other (lv2Path(), kUri);
    ASSERT_TRUE (other.instantiate (kSampleRate, kBlock));
    EXPECT_TRUE (other.restoreState (saved));
    EXPECT_TRUE (other.applyPreset (host.presetUris().front()));
    other.run (kBlock);
    EXPECT_TRUE (allFiniteWithinUnity (other.output (0)));
}

// Plays a note, then a chord, through a fresh instance and checks what a host would hear: silence
// for the reported latency, then sound that stays finite and within unity, decays after note-off
// and stops promptly after "all sound off". Delay and reverb are switched off through the host's
// parameter messages, since "all sound off" stops the voices but lets effect tails ring on.
void checkPlays (Lv2TestHost& host, const std::string& what)
{
    SCOPED_TRACE (what);
    host.setParameter ("urn:velkori:zarv:delayMix", 0.0f);
    host.setParameter ("urn:velkori:zarv:reverbMix", 0.0f);
    const int second = int (kSampleRate);
    host.render (second, {Lv2TestHost::noteOn (0, 60, 110), Lv2TestHost::noteOff (second / 2, 60)});
    host.render (second / 2, {Lv2TestHost::noteOn (0, 48, 100), Lv2TestHost::noteOn (0, 55, 100),
                              Lv2TestHost::noteOn (0, 64, 100)});
    host.render (second / 4, {Lv2TestHost::controller (0, 120, 0)});

    EXPECT_EQ (host.latency(), 72.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& out = host.output (channel);
        ASSERT_EQ (out.size(), size_t (second + second / 2 + second / 4));
        EXPECT_TRUE (allFiniteWithinUnity (out));
        EXPECT_EQ (peakOf (out, 0, 72), 0.0f) << "the look-ahead delays the first samples";
        const float held = peakOf (out, 72, size_t (second / 2));
        EXPECT_GT (held, 1.0e-3f);
        EXPECT_LT (peakOf (out, size_t (second - second / 8), size_t (second)), held);
        const size_t allOff = size_t (second + second / 2);
        EXPECT_GT (peakOf (out, size_t (second), allOff), 1.0e-3f) << "the chord sounds";
        EXPECT_LT (peakOf (out, allOff + size_t (second / 100), out.size()), 1.0e-6f);
    }
}

TEST (Lv2Plugin, EveryPresetPlays)
{
    const auto presets = Lv2TestHost (lv2Path(), kUri).presetUris();
    ASSERT_EQ (presets.size(), size_t (12));
    for (const auto& preset : presets)
    {
        Lv2TestHost host (lv2Path(), kUri);
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
        ASSERT_TRUE (host.applyPreset (preset));
        checkPlays (host, preset);
    }
}

TEST (Lv2Plugin, ProgramsChosenByNumberPlay)
{
    std::vector<std::vector<float>> heard;
    for (int program : {0, 3, 11})
    {
        Lv2TestHost host (lv2Path(), kUri);
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
        ASSERT_TRUE (host.restoreState (programState (program)));
        checkPlays (host, "program " + std::to_string (program));
        heard.push_back (host.output (0));
    }
    EXPECT_NE (heard[0], heard[1]);
    EXPECT_NE (heard[1], heard[2]);
}

// Parameters edited through the host's messages survive the host's own save and restore: a new
// instance given the saved state plays exactly what the edited one plays.
TEST (Lv2Plugin, EditedParametersSurviveSaveAndRestore)
{
    const int settleBlocks = 10; // longer than the 50 ms volume ramp
    const auto playPhrase = [] (Lv2TestHost& host)
    {
        host.clearOutput();
        host.render (int (kSampleRate / 2),
                     {Lv2TestHost::noteOn (0, 57, 100), Lv2TestHost::noteOn (4000, 64, 80),
                      Lv2TestHost::noteOff (16000, 57), Lv2TestHost::noteOff (16000, 64)});
        return std::make_pair (host.output (0), host.output (1));
    };

    Lv2TestHost edited (lv2Path(), kUri);
    ASSERT_TRUE (edited.instantiate (kSampleRate, kBlock));
    ASSERT_TRUE (edited.restoreState (programState (4)));
    const std::pair<const char*, float> edits[]{{"atk", 0.2f},      {"sus", 0.3f},     {"gOn", 1.0f},
                                                {"gSemi", 7.0f},    {"volume", -4.5f}, {"delayMix", 0.0f},
                                                {"reverbMix", 0.0f}};
    for (const auto& [id, value] : edits)
        edited.setParameter (std::string (kUri) + ":" + id, value);
    for (int i = 0; i < settleBlocks; ++i)
        edited.run (kBlock);
    const auto saved = edited.saveState();
    ASSERT_FALSE (saved.empty());

    Lv2TestHost restored (lv2Path(), kUri);
    ASSERT_TRUE (restored.instantiate (kSampleRate, kBlock));
    ASSERT_TRUE (restored.restoreState (saved));
    for (int i = 0; i < settleBlocks; ++i)
        restored.run (kBlock);

    Lv2TestHost unedited (lv2Path(), kUri);
    ASSERT_TRUE (unedited.instantiate (kSampleRate, kBlock));
    ASSERT_TRUE (unedited.restoreState (programState (4)));
    for (int i = 0; i < settleBlocks; ++i)
        unedited.run (kBlock);

    const auto heardEdited = playPhrase (edited);
    const auto heardRestored = playPhrase (restored);
    EXPECT_GT (peakOf (heardEdited.first, 0, heardEdited.first.size()), 1.0e-3f);
    EXPECT_TRUE (allFiniteWithinUnity (heardRestored.first));
    EXPECT_TRUE (heardRestored.first == heardEdited.first);
    EXPECT_TRUE (heardRestored.second == heardEdited.second);
    EXPECT_FALSE (playPhrase (unedited).first == heardEdited.first) << "the edits are audible";
}

namespace
{
// The framework's base-64 text of some bytes: the byte count, ".", then six bits per character.
std::string frameworkBase64 (const std::vector<std::uint8_t>& bytes)
{
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string (bytes.size()) + ".";
    const std::size_t bits = bytes.size() * 8;
    for (std::size_t at = 0; at < bits; at += 6)
    {
        int value = 0;
        for (std::size_t b = 0; b < 6 && at + b < bits; ++b)
            value |= ((bytes[(at + b) / 8] >> ((at + b) % 8)) & 1) << b;
        text += alphabet[value];
    }
    return text;
}

// A saved state holding the given text as the plug-in's state string, as a session file has it.
std::string stateWithText (const std::string& text)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:zarv-test:damaged> a pset:Preset ; lv2:appliesTo <urn:velkori:zarv> ;\n"
           "  state:state [ <urn:velkori:zarv:StateString> \"" +
           text + "\" ] .\n";
}

std::vector<std::uint8_t> fileBytes (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
}

// A host that has played a while with one edited parameter, so that a kept sound shows.
void prepareEditedHost (Lv2TestHost& host)
{
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    host.setParameter ("urn:velkori:zarv:atk", 0.3f);
    host.render (kBlock * 4, {Lv2TestHost::noteOn (0, 60, 100)});
}
} // namespace

// State texts that declare sizes they cannot carry aborted the whole host inside the framework's
// decoder; they are refused with a failure status and the sound stays as it was.
TEST (Lv2Plugin, DamagedStateTextIsRefusedAndTheSoundKept)
{
    for (const std::string text : {"-5.AAAA", "99999999999999999999.AAAA", "4000000000.AAAA"})
    {
        SCOPED_TRACE (text);
        Lv2TestHost host (lv2Path(), kUri);
        prepareEditedHost (host);
        const auto before = host.saveState();

        EXPECT_NE (host.restoreStateText (text), 0u);
        EXPECT_TRUE (host.restoreState (stateWithText (text)));
        host.render (kBlock * 4, {Lv2TestHost::noteOn (0, 64, 100)});
        EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
        EXPECT_EQ (host.saveState(), before);
    }
}

// Every state of the plug-in state corpus (saved sounds and damaged ones), given as a host's state
// text: the host survives, a sound plays, and a state the plug-in refuses leaves the sound alone.
TEST (Lv2Plugin, StateCorpusThroughTheHostsRestore)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (ZARV_STATE_CORPUS))
        files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    ASSERT_GE (files.size(), size_t (30));

    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.filename().string());
        EXPECT_TRUE (host.restoreState (stateWithText (frameworkBase64 (fileBytes (file)))));
        host.clearOutput();
        host.render (kBlock * 2, {Lv2TestHost::noteOn (0, 60, 100)});
        EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
    }
    const auto saved = host.saveState();
    const auto whole = fileBytes (std::filesystem::path (ZARV_STATE_CORPUS) / "edited-sound");
    EXPECT_EQ (host.restoreStateText (frameworkBase64 (whole)), 0u) << "a decodable text is handed on";
    EXPECT_NE (host.restoreStateText ("3.AAAA"), 0u) << "and bytes the processor refuses are reported";
}

// The plug-in state block the framework writes around an XML text.
std::vector<std::uint8_t> stateBlockOf (const std::string& xml)
{
    std::vector<std::uint8_t> block{'V', 'C', '2', '!'};
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back (std::uint8_t (xml.size() >> shift));
    block.insert (block.end(), xml.begin(), xml.end());
    block.push_back (0);
    return block;
}

// A state the processor refuses inside a text that decodes is reported as refused as well, and
// the sound stays as it was.
TEST (Lv2Plugin, StateThatTheProcessorRefusesIsReportedAsRefused)
{
    const auto whole = fileBytes (std::filesystem::path (ZARV_STATE_CORPUS) / "edited-sound");
    ASSERT_GT (whole.size(), 9u);
    const std::string xml (whole.begin() + 8, whole.end() - 1);
    auto damaged = xml;
    const auto map = damaged.find ("<Map ");
    ASSERT_NE (map, std::string::npos);
    damaged.insert (map + 5, "base64:extra=\"4000000000.AAAA\" ");

    Lv2TestHost host (ZARV_LV2_PATH, kUri);
    prepareEditedHost (host);
    const auto before = host.saveState();
    EXPECT_NE (host.restoreStateText (frameworkBase64 (stateBlockOf (damaged))), 0u);
    EXPECT_EQ (host.saveState(), before);

    EXPECT_EQ (host.restoreStateText (frameworkBase64 (stateBlockOf (xml))), 0u);
    EXPECT_NE (host.saveState(), before);
}

// Hosts learn the plug-in's values from its patch:Set messages: all of them after instantiation,
// after a restore or a program change and whenever the host asks with patch:Get.
TEST (Lv2Plugin, AnnouncesEveryValueWhereHostsExpectIt)
{
    Lv2TestHost edited (lv2Path(), kUri);
    ASSERT_TRUE (edited.instantiate (kSampleRate, kBlock));
    edited.run (kBlock);
    const auto atInstantiation = edited.receivedValues();
    EXPECT_GT (atInstantiation.size(), size_t (50));
    EXPECT_EQ (atInstantiation.count (std::string (kUri) + ":volume"), 1u);

    edited.setParameter (std::string (kUri) + ":atk", 0.4f);
    edited.setParameter (std::string (kUri) + ":rOct", 1.0f);
    edited.run (kBlock);
    edited.clearReceivedValues();
    edited.requestParameterValues();
    edited.run (kBlock);
    const auto editedValues = edited.receivedValues();
    EXPECT_EQ (editedValues.size(), atInstantiation.size()) << "patch:Get is answered with every value";
    EXPECT_FLOAT_EQ (editedValues.at (std::string (kUri) + ":atk"), 0.4f);
    EXPECT_FLOAT_EQ (editedValues.at (std::string (kUri) + ":rOct"), 1.0f);

    Lv2TestHost restored (lv2Path(), kUri);
    ASSERT_TRUE (restored.instantiate (kSampleRate, kBlock));
    restored.run (kBlock);
    restored.clearReceivedValues();
    ASSERT_TRUE (restored.restoreState (edited.saveState()));
    restored.run (kBlock);
    EXPECT_EQ (restored.receivedValues(), editedValues)
        << "after a restore the host gets the restored values";

    restored.clearReceivedValues();
    ASSERT_TRUE (restored.restoreState (programState (4)));
    restored.run (kBlock);
    const auto afterProgram = restored.receivedValues();
    restored.clearReceivedValues();
    restored.requestParameterValues();
    restored.run (kBlock);
    EXPECT_EQ (afterProgram, restored.receivedValues()) << "a program change announces the program's values";
    EXPECT_NE (afterProgram, editedValues);
}

// The audio thread under a host: blocks of changing length and a burst of MIDI beyond the
// framework's event buffer are run without a heap allocation, and the burst's notes all sound.
TEST (Lv2Plugin, RunsWithoutAllocatingUnderAHost)
{
    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    host.run (kBlock, {Lv2TestHost::noteOn (0, 60, 100)});
    host.run (kBlock);

    for (int frames : {64, kBlock, 1, 300, kBlock, 0, 17, kBlock})
    {
        host.run (frames, {Lv2TestHost::noteOn (0, 40 + frames % 40, 90)});
        EXPECT_EQ (host.lastRunAllocations(), 0u) << frames << " frames";
    }

    host.setControl ("enabled", 0.0f); // a short bypassed block, then a full one
    host.run (32);
    host.setControl ("enabled", 1.0f);
    host.run (kBlock);
    EXPECT_EQ (host.lastRunAllocations(), 0u) << "after a bypassed block";

    std::vector<Zarv::Testing::MidiEvent> burst;
    for (int i = 0; i < 3000; ++i)
        burst.push_back (i % 2 == 0 ? Lv2TestHost::noteOn (i * kBlock / 3000, 30 + (i / 2) % 60, 80)
                                    : Lv2TestHost::noteOff (i * kBlock / 3000, 30 + (i / 2) % 60));
    burst.push_back (Lv2TestHost::noteOn (kBlock - 1, 72, 127));
    host.clearOutput();
    host.run (kBlock, burst);
    EXPECT_EQ (host.lastRunAllocations(), 0u) << "a burst of " << burst.size() << " MIDI events";
    host.render (kBlock * 8);
    EXPECT_GT (peakOf (host.output (0), size_t (kBlock), host.output (0).size()), 1.0e-3f)
        << "the burst's last note sounds";
    EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
}

// The audio thread calls none of the host's functions (a host's URID map may lock and search),
// also in the blocks that announce every value: after instantiation, after a restore and after a
// patch:Get, in short and full blocks, and into an output too small for every value at once, which
// the announcement fills block by block in time order.
TEST (Lv2Plugin, RunsWithoutCallingTheHost)
{
    struct Case
    {
        int frames;
        std::uint32_t outputBytes;
        bool holdsEveryValue;
    };
    for (const auto& setting :
         {Case{16, 65536, true}, Case{kBlock, 65536, true}, Case{16, 1024, false}, Case{kBlock, 1024, false}})
    {
        const int frames = setting.frames;
        SCOPED_TRACE (testing::Message() << frames << " frames, " << setting.outputBytes << " output bytes");
        Lv2TestHost host (lv2Path(), kUri);
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
        host.setOutputCapacity (setting.outputBytes);
        const auto parameters = host.parameterUris();
        ASSERT_EQ (parameters.size(), 66u);

        std::size_t hostCalls = 0;
        bool inTimeOrder = true;
        const auto play = [&] (const std::vector<Zarv::Testing::MidiEvent>& events)
        {
            host.run (frames, events);
            hostCalls += host.lastRunHostCalls();
            inTimeOrder = inTimeOrder && host.lastOutputInTimeOrder();
        };
        // Plays until every parameter's value has been announced, a note starting in each block.
        const auto announceEveryValue = [&] (const char* after)
        {
            hostCalls = 0;
            int block = 0;
            for (; block < 50 && host.receivedValues().size() < parameters.size(); ++block)
                play ({Lv2TestHost::noteOn (frames / 2, 48 + block % 24, 90)});
            EXPECT_EQ (block == 1, setting.holdsEveryValue) << "blocks taken to announce after " << after;
            std::vector<std::string> properties;
            for (const auto& [property, value] : host.receivedValues())
                properties.push_back (property);
            EXPECT_EQ (properties, parameters) << "every value announced after " << after;
            EXPECT_EQ (hostCalls, 0u) << "calls of the host's functions inside run() after " << after;
        };

        announceEveryValue ("instantiation");
        const auto defaults = host.receivedValues();
        const auto savedDefaults = host.saveStateText();

        host.setParameter (std::string (kUri) + ":atk", 0.4f);
        play ({});
        host.clearReceivedValues();
        ASSERT_EQ (host.restoreStateText (savedDefaults), 0u);
        announceEveryValue ("a restore");
        EXPECT_EQ (host.receivedValues(), defaults) << "the restored values";

        host.clearReceivedValues();
        host.requestParameterValues();
        announceEveryValue ("patch:Get");

        hostCalls = 0;
        for (int played = 0; played < 4 * kBlock; played += frames)
            play ({});
        EXPECT_EQ (hostCalls, 0u) << "calls of the host's functions inside run() while playing on";
        EXPECT_TRUE (inTimeOrder) << "the output's events in time order";
        EXPECT_GT (peakOf (host.output (0), 0, host.output (0).size()), 1.0e-3f) << "the notes sound";
    }
}

namespace
{
// Where a host moves an instance between: a factory program's whole state, and every knob turned to
// one end of its range. The plug-in clamps what a host sends to each parameter's range, so moving
// between the two ends changes every parameter.
struct HostSound
{
    std::string stateText;
    std::map<std::string, float> knobs; // property URI -> value sent
};

std::vector<HostSound> twoDistantSounds()
{
    std::vector<HostSound> sounds;
    for (const auto& [program, rangeEnd] : {std::pair{2, -1.0e6f}, std::pair{9, 1.0e6f}})
    {
        Lv2TestHost source (lv2Path(), kUri);
        if (!source.instantiate (kSampleRate, kBlock) || !source.restoreState (programState (program)))
            return {};
        source.run (kBlock); // announces every parameter
        HostSound sound{source.saveStateText(), {}};
        for (const auto& announced : source.receivedValues())
            sound.knobs[announced.first] = rangeEnd;
        sounds.push_back (sound);
    }
    return sounds;
}

// One block in which the user has turned every knob.
void turnEveryKnob (Lv2TestHost& host, const HostSound& to, int note)
{
    for (const auto& [property, value] : to.knobs)
        host.setParameter (property, value);
    host.run (kBlock, {Lv2TestHost::noteOn (0, note, 100)});
}

// Plays every instance while its user turns every knob from one end to the other with each block,
// so that the parameter trees' timers keep flushing every parameter on the message thread.
void playWhileTurningKnobs (const std::vector<std::unique_ptr<Lv2TestHost>>& hosts,
                            const std::vector<HostSound>& sounds, int round, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        for (const auto& host : hosts)
            if (host->instanceHandle() != nullptr)
                turnEveryKnob (*host, sounds[size_t ((round + block) % 2)], 48 + (round + block) % 12);
        std::this_thread::sleep_for (std::chrono::milliseconds (6));
    }
}

// True when a thread of this process other than the calling one, the main one and the framework's
// timer thread is running rather than sleeping. With the host's work on the calling thread, that is
// the framework's message thread inside a callback (its own name is too long for the kernel to
// keep).
bool messageThreadIsAtWork()
{
    const auto self = std::to_string (::gettid());
    const auto main = std::to_string (::getpid());
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        const auto id = task.path().filename().string();
        if (id == self || id == main)
            continue;
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        if (name == "JUCE Timer")
            continue;
        std::ifstream stat (task.path() / "stat");
        std::string line;
        std::getline (stat, line);
        const auto nameEnd = line.rfind (')');
        if (nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'R')
            return true;
    }
    return false;
}

// Restores a whole state on the host's thread, which hands its install to the message thread, turns
// every knob once more, and frees the instance as soon as the message thread is seen inside a
// callback (or after a timer period): the install, or a flush of the parameters just turned, may
// then be waiting or under way.
void restoreAndFree (Lv2TestHost& host, const std::vector<HostSound>& sounds, int round)
{
    EXPECT_EQ (host.restoreStateText (sounds[size_t (round % 2)].stateText), 0u);
    turnEveryKnob (host, sounds[size_t (1 - round % 2)], 60);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (25);
    while (!messageThreadIsAtWork() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    host.freeInstance();
}
} // namespace

// A host may make and free instances on a thread of its own while the plug-in's message thread runs
// their parameter trees' timers and installs the sounds restored on the host's thread. Each
// instance is freed right after a restore while the message thread is at work: some while others
// play on, some as the last one, whose free stops the framework's message thread. No callback may
// run on a freed instance: a crash here, a report in the ThreadSanitizer stage.
TEST (Lv2Plugin, InstancesFreedOnAHostThreadRightAfterARestore)
{
    const auto sounds = twoDistantSounds();
    ASSERT_EQ (sounds.size(), 2u);
    ASSERT_GT (sounds[0].knobs.size(), 50u);
    ASSERT_NE (sounds[0].stateText, sounds[1].stateText);

    std::vector<float> heardAfterwards;
    std::thread hostThread (
        [&]
        {
            // Four instances live at a time, each through several rounds, long enough for their
            // timers to run.
            std::vector<std::unique_ptr<Lv2TestHost>> hosts;
            for (int i = 0; i < 4; ++i)
                hosts.push_back (std::make_unique<Lv2TestHost> (lv2Path(), kUri));
            for (int round = 0; round < 128; ++round)
            {
                auto& host = *hosts[size_t (round) % hosts.size()];
                if (host.instanceHandle() != nullptr)
                    restoreAndFree (host, sounds, round);
                ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
                playWhileTurningKnobs (hosts, sounds, round, 2);
            }
            for (auto& host : hosts)
                restoreAndFree (*host, sounds, 0);

            // One at a time: each free is of the last instance.
            hosts.resize (1);
            for (int round = 0; round < 6; ++round)
            {
                ASSERT_TRUE (hosts[0]->instantiate (kSampleRate, kBlock));
                playWhileTurningKnobs (hosts, sounds, round, 20);
                restoreAndFree (*hosts[0], sounds, round);
            }

            ASSERT_TRUE (hosts[0]->instantiate (kSampleRate, kBlock));
            EXPECT_EQ (hosts[0]->restoreStateText (sounds[0].stateText), 0u);
            hosts[0]->render (kBlock * 8, {Lv2TestHost::noteOn (0, 60, 100)});
            heardAfterwards = hosts[0]->output (0);
        });
    hostThread.join();

    EXPECT_GT (peakOf (heardAfterwards, 0, heardAfterwards.size()), 1.0e-3f) << "a new instance plays";
    EXPECT_TRUE (allFiniteWithinUnity (heardAfterwards));
}

// Hosts make instances on threads of their own, several at once (a session loading), while other
// instances play, save and restore, so that their parameter trees' timers and the installs of
// their sounds run on the message thread. A new parameter tree's timer may tick before the tree
// holds its parameters, soonest when the framework's timer thread has been idle for a while, so
// the players leave their knobs alone. A making must meet no callback: a crash here, a report in
// the ThreadSanitizer stage. Then two threads make and free one instance each, after a quiet spell
// each time, with nothing else alive: a making meets the free of the last instance, which stops
// the framework's message thread, or is the first one, which starts it.
TEST (Lv2Plugin, InstancesMadeOnSeveralHostThreadsAtOnce)
{
    const auto sounds = twoDistantSounds();
    ASSERT_EQ (sounds.size(), 2u);

    constexpr int kMakers = 4;
    std::atomic<int> makersDone{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p)
        threads.emplace_back (
            [&, p]
            {
                Lv2TestHost host (lv2Path(), kUri);
                ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
                for (int block = p; makersDone.load() < kMakers; ++block)
                {
                    host.run (kBlock, {Lv2TestHost::noteOn (0, 48 + block % 12, 100)});
                    if (block % 40 == 0)
                    {
                        EXPECT_FALSE (host.saveStateText().empty());
                        EXPECT_EQ (host.restoreStateText (sounds[size_t (block / 40 % 2)].stateText), 0u);
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
                host.freeInstance();
            });
    for (int m = 0; m < kMakers; ++m)
        threads.emplace_back (
            [&, m]
            {
                Lv2TestHost host (lv2Path(), kUri);
                for (int round = 0; round < 30; ++round)
                {
                    EXPECT_TRUE (host.instantiate (kSampleRate, kBlock));
                    host.run (kBlock, {Lv2TestHost::noteOn (0, 60 + m, 100)});
                    EXPECT_EQ (host.restoreStateText (sounds[size_t ((round + m) % 2)].stateText), 0u);
                    host.freeInstance();
                }
                ++makersDone;
            });
    for (auto& thread : threads)
        thread.join();
    threads.clear();

    for (int t = 0; t < 2; ++t)
        threads.emplace_back (
            [&, t]
            {
                Lv2TestHost host (lv2Path(), kUri);
                for (int round = 0; round < 20; ++round)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (110 + 30 * t));
                    EXPECT_TRUE (host.instantiate (kSampleRate, kBlock));
                    host.run (kBlock, {Lv2TestHost::noteOn (0, 50 + t, 100)});
                    host.freeInstance();
                }
            });
    for (auto& thread : threads)
        thread.join();

    Lv2TestHost host (lv2Path(), kUri);
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock));
    EXPECT_EQ (host.restoreStateText (sounds[1].stateText), 0u);
    host.render (kBlock * 8, {Lv2TestHost::noteOn (0, 60, 100)});
    EXPECT_GT (peakOf (host.output (0), 0, host.output (0).size()), 1.0e-3f) << "a new instance plays";
    EXPECT_TRUE (allFiniteWithinUnity (host.output (0)));
}
