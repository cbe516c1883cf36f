/*
 * Hosts one LV2 plug-in for tests through lilv. The constructor loads a world from the given
 * search path and finds the plug-in by URI. instantiate() hands the plug-in URID map and unmap,
 * log, options and bounded-block features, connects each port to a host-owned buffer, and
 * activates the instance. run() forges an input atom sequence from queued patch:Set and patch:Get
 * messages and MIDI events, runs one block while counting allocations and host callbacks, then
 * appends audio output, reads latency and parses patch:Set replies. Presets and state go through
 * lilv or straight through the plug-in's state interface, and every one of these calls needs
 * instantiate() first.
 */
#include "Lv2TestHost.h"
#include "support/AllocationCounter.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Zarv::Testing
{
namespace
{
// Size of each of the two atom port buffers; the output capacity announced to the plug-in can be
// at most this less the atom header.
constexpr std::size_t kAtomBufferBytes = 65536;

// The kind decides which buffer a port is connected to and how run() reads it after a block.
enum class PortKind
{
    audioOut,
    audioIn,
    controlIn,
    controlOut,
    atomIn,
    atomOut,
    // Ports that are neither audio, control nor atom; they are connected to null.
    other
};

struct Port
{
    PortKind kind = PortKind::other;
    std::string symbol;
    // Holds maxBlockLength samples and is used only by audio ports; run() copies the first frames
    // samples of outputs.
    std::vector<float> audio;
    // The plug-in reads or writes this in place; it starts at the port's default or 0.
    float control = 0.0f;
    // True for a control port with lv2:reportsLatency; run() copies its value to latencyValue
    // after each block.
    bool isLatency = false;
};

// A patch:Set queued by setParameter() and forged into the next run's input sequence at frame 0.
struct PendingParameter
{
    // URID of the parameter's property.
    std::uint32_t property;
    float value;
};

// Calls of the host's functions made on this thread while it is inside the plug-in's run().
thread_local bool insideRun = false;
// A running total for this thread that is never reset, so RunScope reports a difference rather
// than this value.
thread_local std::size_t hostCallsInsideRun = 0;

// Called first in every host callback (map, unmap, log); calls made outside run() are not counted.
void noteHostCall()
{
    if (insideRun)
        ++hostCallsInsideRun;
}

// Counts this thread's calls of the host's functions while the plug-in runs a block.
class RunScope
{
public:
    RunScope()
        : start (hostCallsInsideRun)
    {
        // The destructor clears this without condition, so an inner scope ending would stop
        // counting for an outer one.
        insideRun = true;
    }

    ~RunScope() { insideRun = false; }

    RunScope (const RunScope&) = delete;
    RunScope& operator= (const RunScope&) = delete;

    // Callbacks since construction, e.g. start 10 and three map calls during run() give 3.
    std::size_t hostCalls() const { return hostCallsInsideRun - start; }

private:
    std::size_t start;
};
} // namespace

namespace
{
// lilv writes into a buffer of its own while it loads or frees a world, so worlds come and go one
// at a time however many host threads there are.
std::mutex worldsLock;
} // namespace

// The features array handed to the plug-in points into these members, so they must stay at fixed
// addresses while the instance exists; Impl lives behind a unique_ptr for that.
struct Lv2TestHost::Impl
{
    // Owned here and freed in the destructor under worldsLock.
    LilvWorld* world = nullptr;
    // Belongs to the world; null when the URI was not found, which each query checks first.
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    LV2_URID_Map mapFeatureData{};
    LV2_URID_Unmap unmapFeatureData{};
    LV2_Log_Log logFeatureData{};
    LV2_Feature mapFeature{};
    LV2_Feature unmapFeature{};
    LV2_Feature logFeature{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedFeature{};
    // Ends with an all-zero entry; its values point at maxBlock and sampleRate.
    std::vector<LV2_Options_Option> options;
    // Null-terminated list passed to instantiation, state restore and state save.
    std::vector<const LV2_Feature*> features;

    // int32 because the options announce it as an atom Int of four bytes.
    std::int32_t maxBlock = 0;
    float sampleRate = 0.0f;

    std::vector<Port> ports;
    // One buffer shared by every atom input port; each run() overwrites it with a fresh sequence.
    std::vector<std::uint8_t> atomIn = std::vector<std::uint8_t> (kAtomBufferBytes);
    // Shared by every atom output port; before each run() its header is reset to a Chunk of
    // outputCapacity bytes.
    std::vector<std::uint8_t> atomOut = std::vector<std::uint8_t> (kAtomBufferBytes);
    // Defaults to the whole buffer less the atom header; setOutputCapacity() can lower it but not
    // raise it past this.
    std::uint32_t outputCapacity = std::uint32_t (kAtomBufferBytes - sizeof (LV2_Atom));
    std::vector<PendingParameter> pendingParameters;
    // Set by requestParameterValues(); makes the next run() send one patch:Get, then is cleared.
    bool pendingGet = false;

    // The instance is freed before the world it was created from.
    ~Impl()
    {
        freeInstance();
        const std::lock_guard<std::mutex> lock (worldsLock);
        if (world != nullptr)
            lilv_world_free (world);
    }

    // Deactivates before freeing; nulling the pointer lets the destructor call this again after an
    // explicit freeInstance().
    void freeInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
            instance = nullptr;
        }
    }
};

namespace
{
// Map feature callback; the handle is the Lv2TestHost set in instantiate(), so the plug-in and the
// test share one URID table.
LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    noteHostCall();
    return static_cast<Lv2TestHost*> (handle)->map (uri);
}

// Log messages go to stderr; the handle and message type are ignored.
int logVprintf (LV2_Log_Handle, LV2_URID, const char* format, va_list arguments)
{
    noteHostCall();
    return std::vfprintf (stderr, format, arguments);
}

// Variadic entry of the log feature; it forwards to logVprintf, so one log call counts as one host
// call.
int logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int written = logVprintf (handle, type, format, arguments);
    va_end (arguments);
    return written;
}

const void* getPortValue (const char* symbol, void* userData, std::uint32_t* size, std::uint32_t* type);
void setPortValue (const char* symbol, void* userData, const void* value, std::uint32_t size,
                   std::uint32_t type);
} // namespace

// The unmap feature must hand out stable C strings, so the host keeps them in urisById.
namespace
{
// Returns null for 0 or unknown ids.
const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    noteHostCall();
    return static_cast<Lv2TestHost*> (handle)->unmapToStableText (urid);
}
} // namespace

// Loads the world and looks up the plug-in; no instance exists until instantiate().
Lv2TestHost::Lv2TestHost (const std::string& lv2Path, const std::string& pluginUri)
    : impl (std::make_unique<Impl>())
{
    // map() refuses to grow past this, so one host holds at most 4096 URIDs.
    urisById.reserve (4096); // unmap hands out pointers into this vector

    // Held for the whole world setup, including loading every bundle.
    const std::lock_guard<std::mutex> lock (worldsLock);
    impl->world = lilv_world_new();
    LilvNode* path = lilv_new_string (impl->world, lv2Path.c_str());
    // Plug-ins are discovered only on lv2Path.
    lilv_world_set_option (impl->world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (impl->world);

    LilvNode* uri = lilv_new_uri (impl->world, pluginUri.c_str());
    // Null when no bundle on the path declares the URI; foundPlugin() reports this and most calls
    // then return early.
    impl->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (impl->world), uri);
    lilv_node_free (uri);
    // The plug-in's own data is loaded here, under the lock, rather than at its first instantiation.
    if (impl->plugin != nullptr)
        lilv_plugin_get_num_ports (impl->plugin);
}

// Impl's destructor frees the instance and then the world.
Lv2TestHost::~Lv2TestHost() = default;

bool Lv2TestHost::foundPlugin() const
{
    return impl->plugin != nullptr;
}

// Empty when the plug-in was not found; the node is freed after its text is copied.
std::string Lv2TestHost::pluginName() const
{
    if (impl->plugin == nullptr)
        return {};
    LilvNode* name = lilv_plugin_get_name (impl->plugin);
    std::string result = lilv_node_as_string (name);
    lilv_node_free (name);
    return result;
}

// Counts ports that are both audio and output; 0 when the plug-in was not found.
int Lv2TestHost::numAudioOutputs() const
{
    if (impl->plugin == nullptr)
        return 0;
    LilvNode* audioClass = lilv_new_uri (impl->world, LV2_CORE__AudioPort);
    LilvNode* outputClass = lilv_new_uri (impl->world, LV2_CORE__OutputPort);
    const auto count =
        int (lilv_plugin_get_num_ports_of_class (impl->plugin, audioClass, outputClass, nullptr));
    lilv_node_free (audioClass);
    lilv_node_free (outputClass);
    return count;
}

// Afterwards run() throws, and preset and state calls return false or empty or throw until another
// instance exists.
void Lv2TestHost::freeInstance()
{
    impl->freeInstance();
}

// The plug-in's own instance pointer, or null without an instance.
void* Lv2TestHost::instanceHandle() const
{
    return impl->instance != nullptr ? lilv_instance_get_handle (impl->instance) : nullptr;
}

// Ids start at 1 and equal a URI's position in urisById plus 1, so 0 never names a URI; e.g. a
// first URI gets 1, a second 2, and the first again gets 1.
std::uint32_t Lv2TestHost::map (const std::string& uri)
{
    const std::lock_guard<std::mutex> lock (urisLock);
    if (auto found = uris.find (uri); found != uris.end())
        return found->second;
    // Throws runtime_error at capacity rather than let the vector reallocate.
    if (urisById.size() == urisById.capacity())
        throw std::runtime_error ("URID table full"); // keeps unmapped pointers stable
    urisById.push_back (uri);
    const auto id = std::uint32_t (urisById.size());
    uris.emplace (uri, id);
    return id;
}

// Unlike unmap(), returns a pointer into the stored string, valid while the host lives; null for 0
// or unknown ids.
const char* Lv2TestHost::unmapToStableText (std::uint32_t urid) const
{
    const std::lock_guard<std::mutex> lock (urisLock);
    return urid == 0 || urid > urisById.size() ? nullptr : urisById[urid - 1].c_str();
}

// Returns a copy; empty for 0 or unknown ids.
std::string Lv2TestHost::unmap (std::uint32_t urid) const
{
    const std::lock_guard<std::mutex> lock (urisLock);
    return urid == 0 || urid > urisById.size() ? std::string() : urisById[urid - 1];
}

// Returns false when the plug-in is missing or lilv cannot instantiate it; on success each port is
// connected and the instance is active.
bool Lv2TestHost::instantiate (double sampleRate, int maxBlockLength)
{
    if (impl->plugin == nullptr)
        return false;

    // Kept in Impl because the options entries point at these fields.
    impl->maxBlock = maxBlockLength;
    impl->sampleRate = float (sampleRate);

    // The handle is this host, so the callbacks reach map() and unmapToStableText().
    impl->mapFeatureData = {this, mapUri};
    impl->unmapFeatureData = {this, unmapUri};
    impl->logFeatureData = {this, logPrintf, logVprintf};
    impl->mapFeature = {LV2_URID__map, &impl->mapFeatureData};
    impl->unmapFeature = {LV2_URID__unmap, &impl->unmapFeatureData};
    impl->logFeature = {LV2_LOG__log, &impl->logFeatureData};

    const auto intType = map (LV2_ATOM__Int);
    const auto floatType = map (LV2_ATOM__Float);
    // Minimum, nominal and maximum block length all point at maxBlock; the last entry, with key 0
    // and a null value, ends the list.
    impl->options = {
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), intType,
         &impl->maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), intType,
         &impl->maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (std::int32_t), intType,
         &impl->maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType,
         &impl->sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    impl->optionsFeature = {LV2_OPTIONS__options, impl->options.data()};
    // This feature has no data; run() keeps its promise by clamping frames to maxBlock.
    impl->boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The trailing nullptr ends the list.
    impl->features = {&impl->mapFeature,     &impl->unmapFeature,   &impl->logFeature,
                      &impl->optionsFeature, &impl->boundedFeature, nullptr};

    // The rate is passed here as a double, while the options carry a float copy.
    impl->instance = lilv_plugin_instantiate (impl->plugin, sampleRate, impl->features.data());
    if (impl->instance == nullptr)
        return false;

    LilvNode* audioClass = lilv_new_uri (impl->world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (impl->world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (impl->world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (impl->world, LV2_CORE__InputPort);
    LilvNode* latencyDesignation = lilv_new_uri (impl->world, LV2_CORE__reportsLatency);

    const auto numPorts = lilv_plugin_get_num_ports (impl->plugin);
    // Ports are indexed by the plug-in's port indices.
    impl->ports.resize (numPorts);
    // Gets one vector per audio output in port-index order, matching the channel counter in run().
    outputs.clear();

    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* lilvPort = lilv_plugin_get_port_by_index (impl->plugin, i);
        auto& port = impl->ports[i];
        port.symbol = lilv_node_as_string (lilv_port_get_symbol (impl->plugin, lilvPort));
        // Any port not of the input class is treated as an output.
        const bool isInput = lilv_port_is_a (impl->plugin, lilvPort, inputClass);

        if (lilv_port_is_a (impl->plugin, lilvPort, audioClass))
        {
            port.kind = isInput ? PortKind::audioIn : PortKind::audioOut;
            // Zero-filled to maxBlockLength so the plug-in may read or write a full block.
            port.audio.assign (size_t (maxBlockLength), 0.0f);
            lilv_instance_connect_port (impl->instance, i, port.audio.data());
            if (!isInput)
                outputs.emplace_back();
        }
        else if (lilv_port_is_a (impl->plugin, lilvPort, controlClass))
        {
            port.kind = isInput ? PortKind::controlIn : PortKind::controlOut;
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (impl->plugin, lilvPort, &defaultValue, nullptr, nullptr);
            // Default from lilv's range, or 0; minimum and maximum are not asked for.
            port.control = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            port.isLatency = lilv_port_has_property (impl->plugin, lilvPort, latencyDesignation);
            lilv_instance_connect_port (impl->instance, i, &port.control);
        }
        else if (lilv_port_is_a (impl->plugin, lilvPort, atomClass))
        {
            port.kind = isInput ? PortKind::atomIn : PortKind::atomOut;
            // All atom inputs share atomIn and all atom outputs share atomOut.
            lilv_instance_connect_port (impl->instance, i,
                                        isInput ? impl->atomIn.data() : impl->atomOut.data());
        }
        else
        {
            // Ports of any other class get a null buffer.
            lilv_instance_connect_port (impl->instance, i, nullptr);
        }
    }

    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);
    lilv_node_free (latencyDesignation);

    // Activated only after every port is connected.
    lilv_instance_activate (impl->instance);
    return true;
}

// Throws logic_error without an instance.
void Lv2TestHost::run (int frames, const std::vector<MidiEvent>& events)
{
    if (impl->instance == nullptr)
        throw std::logic_error ("run() before instantiate()");
    // E.g. maxBlock 512 and frames 600 give 512, and -5 gives 0; this keeps the bounded-block
    // promise and the audio copy inside the buffers.
    frames = std::clamp (frames, 0, int (impl->maxBlock));

    LV2_Atom_Forge forge;
    LV2_URID_Map* mapFeature = &impl->mapFeatureData;
    lv2_atom_forge_init (&forge, mapFeature);
    // The forge may fill the whole input buffer.
    lv2_atom_forge_set_buffer (&forge, impl->atomIn.data(), impl->atomIn.size());
    LV2_Atom_Forge_Frame sequenceFrame;
    // Unit 0 makes event times audio frames.
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

    const auto midiType = map (LV2_MIDI__MidiEvent);
    auto sorted = events;
    // Stable, so events on the same frame keep the order they were given in.
    std::stable_sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.frame < b.frame; });

    // Queued parameters go first, at frame 0 and in queue order, ahead of any MIDI.
    for (auto& parameter : impl->pendingParameters)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, parameter.property);
        lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, parameter.value);
        lv2_atom_forge_pop (&forge, &objectFrame);
    }
    impl->pendingParameters.clear();

    if (impl->pendingGet)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_object (&forge, &objectFrame, 0, map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &objectFrame);
        impl->pendingGet = false;
    }

    for (const auto& event : sorted)
    {
        // Clamped into the block, e.g. with 64 frames an event at frame 100 lands at 63; with 0
        // frames every event lands at 0.
        lv2_atom_forge_frame_time (&forge, std::clamp (event.frame, 0, std::max (0, frames - 1)));
        lv2_atom_forge_atom (&forge, std::uint32_t (event.bytes.size()), midiType);
        lv2_atom_forge_write (&forge, event.bytes.data(), std::uint32_t (event.bytes.size()));
    }
    // Closing the sequence writes its final size into its header.
    lv2_atom_forge_pop (&forge, &sequenceFrame);

    // The output sequence announces its capacity as an empty chunk, as hosts do.
    auto* outAtom = reinterpret_cast<LV2_Atom*> (impl->atomOut.data());
    // The Chunk size tells the plug-in how many bytes it may write; a plug-in that writes nothing
    // leaves this header, which collectAnnouncedValues() detects.
    outAtom->size = impl->outputCapacity;
    outAtom->type = map (LV2_ATOM__Chunk);

    {
        // Both measure only lilv_instance_run; results go to runAllocations and runHostCalls.
        const RunScope hostCalls;
        AllocationScope allocations;
        lilv_instance_run (impl->instance, std::uint32_t (frames));
        runAllocations = allocations.count();
        runHostCalls = hostCalls.hostCalls();
    }
    // Replies are read before the audio is copied out.
    collectAnnouncedValues();

    // Indexes outputs in port order.
    size_t channel = 0;
    for (auto& port : impl->ports)
    {
        if (port.kind == PortKind::audioOut)
        {
            auto& out = outputs[channel++];
            // Appends, so outputs grow across runs until clearOutput().
            out.insert (out.end(), port.audio.begin(), port.audio.begin() + frames);
        }
        else if (port.kind == PortKind::controlOut && port.isLatency)
        {
            // If several ports report latency, the last one in index order wins.
            latencyValue = port.control;
        }
    }
}

// Splits frames into blocks of maxBlock and shifts each event into its block, e.g. maxBlock 256
// and 600 frames give blocks of 256, 256 and 88, and an event at 300 goes to the second at frame
// 44; events outside 0 to frames-1 are dropped.
void Lv2TestHost::render (int frames, const std::vector<MidiEvent>& events)
{
    for (int start = 0; start < frames; start += impl->maxBlock)
    {
        const int length = std::min (int (impl->maxBlock), frames - start);
        std::vector<MidiEvent> inBlock;
        for (const auto& event : events)
            if (event.frame >= start && event.frame < start + length)
                inBlock.push_back ({event.frame - start, event.bytes});
        run (length, inBlock);
    }
}

// Keeps one vector per channel and clears only the samples.
void Lv2TestHost::clearOutput()
{
    for (auto& out : outputs)
        out.clear();
}

namespace
{
// The URIs in the list, sorted; the list is freed.
std::vector<std::string> takeSortedUris (LilvNodes* list)
{
    // Each node must be a URI.
    std::vector<std::string> result;
    LILV_FOREACH (nodes, i, list)
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (list, i)));
    lilv_nodes_free (list);
    std::sort (result.begin(), result.end());
    return result;
}
} // namespace

// Presets related to the plug-in, as found among the loaded bundles; sorting gives tests a fixed
// order.
std::vector<std::string> Lv2TestHost::presetUris() const
{
    if (impl->plugin == nullptr)
        return {};
    LilvNode* presetClass = lilv_new_uri (impl->world, LV2_PRESETS__Preset);
    auto result = takeSortedUris (lilv_plugin_get_related (impl->plugin, presetClass));
    lilv_node_free (presetClass);
    return result;
}

// The plug-in's patch:writable values.
std::vector<std::string> Lv2TestHost::parameterUris() const
{
    if (impl->plugin == nullptr)
        return {};
    LilvNode* writable = lilv_new_uri (impl->world, LV2_PATCH__writable);
    auto result = takeSortedUris (lilv_plugin_get_value (impl->plugin, writable));
    lilv_node_free (writable);
    return result;
}

namespace
{
// lilv state getter: only control inputs are saved, as float atoms; any other symbol reports size
// 0, type 0 and null.
const void* getPortValue (const char* symbol, void* userData, std::uint32_t* size, std::uint32_t* type)
{
    auto* impl = static_cast<Lv2TestHost::Impl*> (userData);
    for (auto& port : impl->ports)
        if (port.kind == PortKind::controlIn && port.symbol == symbol)
        {
            *size = sizeof (float);
            *type = impl->mapFeatureData.map (impl->mapFeatureData.handle, LV2_ATOM__Float);
            return &port.control;
        }
    *size = 0;
    *type = 0;
    return nullptr;
}

// lilv state setter: writes float-sized values into control inputs by symbol; the type is not
// checked and unknown symbols are ignored.
void setPortValue (const char* symbol, void* userData, const void* value, std::uint32_t size, std::uint32_t)
{
    auto* impl = static_cast<Lv2TestHost::Impl*> (userData);
    for (auto& port : impl->ports)
        if (port.kind == PortKind::controlIn && port.symbol == symbol && size == sizeof (float))
            std::memcpy (&port.control, value, sizeof (float));
}
} // namespace

// Loads the preset's resource into the world first so its data is present; returns false without
// an instance or when lilv cannot build the state.
bool Lv2TestHost::applyPreset (const std::string& presetUri)
{
    if (impl->instance == nullptr)
        return false;
    LilvNode* preset = lilv_new_uri (impl->world, presetUri.c_str());
    lilv_world_load_resource (impl->world, preset);
    LilvState* state = lilv_state_new_from_world (impl->world, &impl->mapFeatureData, preset);
    lilv_node_free (preset);
    if (state == nullptr)
        return false;
    // Port values arrive through setPortValue; the plug-in's own state goes through the features.
    lilv_state_restore (state, impl->instance, setPortValue, impl.get(), 0, impl->features.data());
    lilv_state_free (state);
    return true;
}

// Control inputs and plug-in state as Turtle text; empty without an instance or when lilv fails.
std::string Lv2TestHost::saveState()
{
    if (impl->instance == nullptr)
        return {};
    // No directories are given, and the flags allow only plain, portable values.
    LilvState* state = lilv_state_new_from_instance (
        impl->plugin, impl->instance, &impl->mapFeatureData, nullptr, nullptr, nullptr, nullptr, getPortValue,
        impl.get(), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, impl->features.data());
    if (state == nullptr)
        return {};
    char* text = lilv_state_to_string (impl->world, &impl->mapFeatureData, &impl->unmapFeatureData, state,
                                       "urn:zarv-test:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

// Accepts text from saveState(); false without an instance or when the text does not parse.
bool Lv2TestHost::restoreState (const std::string& turtle)
{
    if (impl->instance == nullptr)
        return false;
    LilvState* state = lilv_state_new_from_string (impl->world, &impl->mapFeatureData, turtle.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore (state, impl->instance, setPortValue, impl.get(), 0, impl->features.data());
    lilv_state_free (state);
    return true;
}

// Reads atomOut after a block, setting outputInTimeOrder and storing float patch:Set values in
// received by property URI.
void Lv2TestHost::collectAnnouncedValues()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (impl->atomOut.data());
    // Stays true when the plug-in wrote no sequence.
    outputInTimeOrder = true;
    // A header still typed Chunk means the plug-in wrote nothing to parse.
    if (sequence->atom.type != map (LV2_ATOM__Sequence))
        return;
    std::int64_t lastFrame = 0;
    for (auto* event = lv2_atom_sequence_begin (&sequence->body);
         !lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        // Once false it stays false for this block, e.g. times 0, 10, 5 turn it false at 5.
        outputInTimeOrder = outputInTimeOrder && event->time.frames >= lastFrame;
        lastFrame = event->time.frames;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        // Events other than patch:Set objects count only toward the time order.
        if (event->body.type != map (LV2_ATOM__Object) || object->body.otype != map (LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
        // Recorded only for a URID property and a float value; a later Set of the same property
        // overwrites an earlier one.
        if (property != nullptr && value != nullptr && property->type == map (LV2_ATOM__URID) &&
            value->type == map (LV2_ATOM__Float))
            received[unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] =
                reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

namespace
{
// A state text under the plug-in's state key, as the state interface stores and retrieves it.
struct StateText
{
    // URID of the plug-in URI followed by ":StateString", filled in by stateInterfaceOf().
    std::uint32_t key = 0;
    std::uint32_t stringType = 0;
    std::string text;
};

// Retrieve callback answering only the one key; any other key gets null.
const void* retrieveStateText (LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                               std::uint32_t* type, std::uint32_t* flags)
{
    const auto* state = static_cast<const StateText*> (handle);
    if (key != state->key)
        return nullptr;
    *size = state->text.size() + 1; // with its terminating 0, as hosts store strings
    *type = state->stringType;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return state->text.c_str();
}

// Store callback keeping only a string under the key; other keys are dropped but still reported as
// success.
LV2_State_Status storeStateText (LV2_State_Handle handle, std::uint32_t key, const void* value,
                                 std::size_t size, std::uint32_t type, std::uint32_t)
{
    auto* state = static_cast<StateText*> (handle);
    if (key == state->key && type == state->stringType && size > 0)
        state->text.assign (static_cast<const char*> (value), size - 1); // without its terminating 0
    return LV2_STATE_SUCCESS;
}

// The plug-in's state interface, with the key and type of its state text filled in.
const LV2_State_Interface& stateInterfaceOf (Lv2TestHost& host, LilvInstance* instance,
                                             const LilvPlugin* plugin, const char* caller, StateText& state)
{
    // Throws logic_error naming the caller, e.g. "saveStateText() before instantiate()".
    if (instance == nullptr)
        throw std::logic_error (std::string (caller) + " before instantiate()");
    const auto* interface = static_cast<const LV2_State_Interface*> (
        lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (interface == nullptr)
        throw std::logic_error ("the plug-in has no state interface");
    state.key = host.map (lilv_node_as_uri (lilv_plugin_get_uri (plugin)) + std::string (":StateString"));
    state.stringType = host.map (LV2_ATOM__String);
    return *interface;
}
} // namespace

// Restores through the plug-in's state interface with only the given text and returns its
// LV2_State_Status as an integer.
std::uint32_t Lv2TestHost::restoreStateText (const std::string& stateText)
{
    StateText state{0, 0, stateText};
    const auto& interface =
        stateInterfaceOf (*this, impl->instance, impl->plugin, "restoreStateText()", state);
    return interface.restore (lilv_instance_get_handle (impl->instance), retrieveStateText, &state, 0,
                              impl->features.data());
}

// Returns the text the plug-in stored under the key, or empty when it stored none.
std::string Lv2TestHost::saveStateText()
{
    StateText state;
    const auto& interface = stateInterfaceOf (*this, impl->instance, impl->plugin, "saveStateText()", state);
    interface.save (lilv_instance_get_handle (impl->instance), storeStateText, &state, 0,
                    impl->features.data());
    return state.text;
}

// Sets every control input with this symbol, read at the next run(); unknown symbols are ignored.
void Lv2TestHost::setControl (const std::string& symbol, float value)
{
    for (auto& port : impl->ports)
        if (port.kind == PortKind::controlIn && port.symbol == symbol)
            port.control = value;
}

// Capped at the buffer, e.g. 100000 gives 65536 - 8 = 65528 bytes.
void Lv2TestHost::setOutputCapacity (std::uint32_t bytes)
{
    impl->outputCapacity = std::min (bytes, std::uint32_t (kAtomBufferBytes - sizeof (LV2_Atom)));
}

// Replies land in received after the next run().
void Lv2TestHost::requestParameterValues()
{
    impl->pendingGet = true;
}

// The property is mapped now and sent at the next run().
void Lv2TestHost::setParameter (const std::string& propertyUri, float value)
{
    impl->pendingParameters.push_back ({map (propertyUri), value});
}

MidiEvent Lv2TestHost::noteOn (int frame, int note, int velocity, int channel)
{
    // Masks keep channel in 0–15 and note and velocity in 0–127, e.g. channel 17 gives 1 and note
    // 200 gives 72.
    return {frame,
            {std::uint8_t (0x90 | (channel & 15)), std::uint8_t (note & 127), std::uint8_t (velocity & 127)}};
}

MidiEvent Lv2TestHost::noteOff (int frame, int note, int channel)
{
    // Note-off with velocity 0.
    return {frame, {std::uint8_t (0x80 | (channel & 15)), std::uint8_t (note & 127), 0}};
}

MidiEvent Lv2TestHost::controller (int frame, int number, int value, int channel)
{
    // Control change, masked the same way as noteOn().
    return {frame,
            {std::uint8_t (0xB0 | (channel & 15)), std::uint8_t (number & 127), std::uint8_t (value & 127)}};
}

} // namespace Zarv::Testing
