// What a 64-frame block costs the audio thread under a host whose URID map searches a list of about
// 400 URIs: a block that announces every parameter value (as after a preset, a session load or a
// patch:Get) against a quiet block with one note playing.
#include "Lv2BenchHost.h"

#include <benchmark/benchmark.h>

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using Zarv::Bench::Lv2BenchHost;

// Loads the plug-in through a small lilv host whose URID map also holds kOtherUris unrelated URIs,
// and times single 64-frame run() calls. Player connects every port once and forges three input
// sequences up front: an empty one, one with a MIDI note-on and one with a patch:Get. Each run
// only repoints the atom input and resets the output atom's capacity. runBlock warms the instance
// up, records each timed block's own duration, then sorts the times for the median and maximum
// counters.
constexpr int kFrames = 64;
constexpr int kOtherUris = 300; // with the plug-in's own, the host knows about 400
constexpr int kBlocksTimed = 200;
// Kept as 8192 uint64_t words rather than bytes so that forged atoms stay 8-byte aligned, as LV2
// atoms require.
constexpr std::size_t kAtomBytes = 65536;

// One instance with its ports connected, and the input sequences a block may carry, written once.
class Player
{
public:
    explicit Player (Lv2BenchHost& hostIn)
        : host (hostIn)
        , instance (host.make())
    {
        // When instantiation fails, nothing is connected or activated; made() reports it and the
        // destructor skips cleanup.
        if (instance == nullptr)
            return;
        connectPorts();
        writeSequence (quietInput, [] (LV2_Atom_Forge&) {});
        writeSequence (noteInput,
                       [this] (LV2_Atom_Forge& forge)
                       {
                           // Note-on on MIDI channel 1, key 60, velocity 100, placed at the
                           // block's first frame.
                           const std::uint8_t noteOn[] = {0x90, 60, 100};
                           lv2_atom_forge_frame_time (&forge, 0);
                           lv2_atom_forge_atom (&forge, sizeof noteOn, host.map (LV2_MIDI__MidiEvent));
                           lv2_atom_forge_write (&forge, noteOn, sizeof noteOn);
                       });
        writeSequence (getInput,
                       [this] (LV2_Atom_Forge& forge)
                       {
                           lv2_atom_forge_frame_time (&forge, 0);
                           LV2_Atom_Forge_Frame object;
                           // A patch:Get object with an empty body, which asks the plug-in to
                           // report its parameter values.
                           lv2_atom_forge_object (&forge, &object, 0, host.map (LV2_PATCH__Get));
                           lv2_atom_forge_pop (&forge, &object);
                       });
        lilv_instance_activate (instance);
    }

    ~Player()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Player (const Player&) = delete;
    Player& operator= (const Player&) = delete;

    bool made() const { return instance != nullptr; }

    enum class Input
    {
        quiet,
        noteOn,
        patchGet
    };

    // Runs one block and returns how long the plug-in's run() took, in seconds.
    double run (Input input)
    {
        const auto& events = input == Input::noteOn     ? noteInput
                             : input == Input::patchGet ? getInput
                                                        : quietInput;
        // Repointed on every run because each input kind lives in its own buffer; the const_cast
        // only fits lilv's void* argument.
        lilv_instance_connect_port (instance, inputPort, const_cast<std::uint64_t*> (events.data()));
        auto* output = reinterpret_cast<LV2_Atom*> (outputStore.data());
        // By LV2 convention, the host sets the output atom to the buffer's free capacity before
        // each run, since the plug-in overwrites the size with what it wrote.
        output->size = std::uint32_t (kAtomBytes - sizeof (LV2_Atom));
        output->type = chunkType;

        // Only run() is inside the timed span; choosing the input and resetting the output stay
        // outside it.
        const auto start = std::chrono::steady_clock::now();
        lilv_instance_run (instance, kFrames);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

private:
    void connectPorts()
    {
        const auto* plugin = host.lilvPlugin();
        auto* world = host.lilvWorld();
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // One audio buffer and one control slot per port index, whatever the port's kind, so the
        // indexes match lilv's. These vectors must not grow after their data is connected.
        audio.assign (numPorts, std::vector<float> (kFrames, 0.0f));
        controls.assign (numPorts, 0.0f);
        for (std::uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            void* data = nullptr;
            if (lilv_port_is_a (plugin, port, audioClass))
                data = audio[i].data();
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                data = &controls[i];
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                // The atom input is only noted here and left unconnected until run(); any other
                // atom port is connected to the output store.
                if (lilv_port_is_a (plugin, port, inputClass))
                    inputPort = i;
                else
                    data = outputStore.data();
            }
            lilv_instance_connect_port (instance, i, data);
        }

        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
    }

    template<typename Write>
    void writeSequence (std::vector<std::uint64_t>& store, Write&& write)
    {
        store.assign (kAtomBytes / sizeof (std::uint64_t), 0);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, host.mapFeature());
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (store.data()), kAtomBytes);
        LV2_Atom_Forge_Frame sequence;
        // Frame-time sequence: the callback adds the events and the pop fixes the sequence's final
        // size.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        write (forge);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    Lv2BenchHost& host;
    LilvInstance* instance;
    LV2_URID chunkType = host.map (LV2_ATOM__Chunk);
    std::uint32_t inputPort = 0;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::uint64_t> outputStore = std::vector<std::uint64_t> (kAtomBytes / sizeof (std::uint64_t));
    std::vector<std::uint64_t> quietInput, noteInput, getInput;
};

// Each iteration times one block; the median and the slowest of them are reported as counters, in
// microseconds, beside the mean.
void runBlock (benchmark::State& state, bool announcing)
{
    Lv2BenchHost host (Zarv::Bench::lv2Path(), kFrames, kOtherUris);
    if (!host.foundPlugin())
    {
        state.SkipWithError ("the LV2 bundle was not found");
        return;
    }
    Player player (host);
    if (!player.made())
    {
        state.SkipWithError ("the plug-in refused to make an instance");
        return;
    }

    // The announcement after instantiation is over before timing starts; the note sounds on.
    player.run (announcing ? Player::Input::quiet : Player::Input::noteOn);
    // Fifty more quiet blocks let the instance settle before any block is timed.
    for (int block = 0; block < 50; ++block)
        player.run (Player::Input::quiet);

    std::vector<double> seconds;
    seconds.reserve (kBlocksTimed);
    for (auto _ : state)
    {
        // When announcing, every timed block carries patch:Get; otherwise blocks are quiet while
        // the warm-up note keeps sounding.
        const auto taken = player.run (announcing ? Player::Input::patchGet : Player::Input::quiet);
        // Under UseManualTime, the reported time for the iteration is this run() alone.
        state.SetIterationTime (taken);
        seconds.push_back (taken);
    }

    std::sort (seconds.begin(), seconds.end());
    // With 200 sorted times, index 100 is the upper of the two middle values.
    state.counters["median_us"] = seconds[seconds.size() / 2] * 1.0e6;
    state.counters["max_us"] = seconds.back() * 1.0e6;
}

// Fixed at kBlocksTimed iterations, so the reserve above holds and both counters rest on 200
// blocks.
BENCHMARK_CAPTURE (runBlock, quietWithOneNote, false)
    ->Iterations (kBlocksTimed)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBlock, announcingEveryValue, true)
    ->Iterations (kBlocksTimed)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

} // namespace
