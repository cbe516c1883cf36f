// The LV2 entry points: the framework's plug-in and UI descriptors, handed out wrapped.
//
// The framework's LV2 client is compiled with its descriptor functions renamed (see
// plugin/CMakeLists.txt); these wrappers add what it lacks:
// - a host's saved state text is checked before the framework's base-64 decoder sees it, which
//   allocates whatever size the text declares and throws through the host's C callback;
// - every parameter value is announced to the host after instantiation, after a restore and when
//   the host asks with patch:Get, so hosts show the values the plug-in holds;
// - blocks that carry more MIDI than the framework's event buffer holds are run in parts, so the
//   audio thread never grows that buffer.
#include "Lv2Blocks.h"

#include "engine/state/SafeBase64.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

// The framework's descriptors under the names given to them at build time.
extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
// The framework's keys for a saved program number and a saved state text.
const juce::String kProgramKey = juce::String (JucePlugin_LV2URI) + ":Program";
const juce::String kStateKey = juce::String (JucePlugin_LV2URI) + ":StateString";

// The processor the framework's client created last on this thread; read right after it
// instantiates, on the same thread.
thread_local juce::AudioProcessor* lastCreatedProcessor = nullptr;

const LV2_Descriptor& framework()
{
    return *juceLv2Descriptor (0);
}

const LV2_State_Interface& frameworkState()
{
    return *static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

struct Urids
{
    explicit Urids (const LV2_URID_Map& m)
        : atomString (mapUri (m, LV2_ATOM__String))
        , atomInt (mapUri (m, LV2_ATOM__Int))
        , atomFloat (mapUri (m, LV2_ATOM__Float))
        , atomUrid (mapUri (m, LV2_ATOM__URID))
        , atomObject (mapUri (m, LV2_ATOM__Object))
        , atomBlank (mapUri (m, LV2_ATOM__Blank))
        , patchGet (mapUri (m, LV2_PATCH__Get))
        , patchSet (mapUri (m, LV2_PATCH__Set))
        , patchProperty (mapUri (m, LV2_PATCH__property))
        , patchValue (mapUri (m, LV2_PATCH__value))
        , program (mapUri (m, kProgramKey.toRawUTF8()))
        , state (mapUri (m, kStateKey.toRawUTF8()))
    {
    }

    static LV2_URID mapUri (const LV2_URID_Map& m, const char* uri) { return m.map (m.handle, uri); }

    LV2_URID atomString, atomInt, atomFloat, atomUrid, atomObject, atomBlank;
    LV2_URID patchGet, patchSet, patchProperty, patchValue, program, state;
};

// One parameter as the host knows it: its property URID and the processor's parameter.
struct HostParameter
{
    LV2_URID property;
    juce::AudioProcessorParameter* parameter;
};

struct Instance
{
    Instance (LV2_Handle innerHandle, juce::AudioProcessor& p, const LV2_URID_Map& m)
        : inner (innerHandle)
        , processor (p)
        , map (m)
        , ids (m)
        , blocks (p, m)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            const auto id =
                withId != nullptr ? withId->getParameterID() : juce::String (parameter->getParameterIndex());
            const auto uri = juce::String (JucePlugin_LV2URI) + ":" + juce::URL::addEscapeChars (id, true);
            parameters.push_back ({Urids::mapUri (map, uri.toRawUTF8()), parameter});
        }
    }

    LV2_Handle inner;
    juce::AudioProcessor& processor;
    LV2_URID_Map map;
    Urids ids;
    std::vector<HostParameter> parameters;
    Zarv::Lv2Blocks blocks;

    // Raised by instantiation, restores and patch:Get; the audio thread then announces every
    // value, as many per block as the output holds, resuming where it stopped.
    std::atomic<bool> announceRequested{true};
    std::size_t nextToAnnounce = 0;
    bool announcing = false;
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

//==============================================================================
float hostValueOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (ranged->getValue());
    return parameter.getValue();
}

bool isPatchGet (const Instance& self, const LV2_Atom_Event& event)
{
    if (event.body.type != self.ids.atomObject && event.body.type != self.ids.atomBlank)
        return false;
    return reinterpret_cast<const LV2_Atom_Object*> (&event.body)->body.otype == self.ids.patchGet;
}

bool hostAsksForValues (const Instance& self)
{
    const auto* input = self.blocks.input();
    if (input == nullptr || input->atom.type != self.blocks.sequenceType())
        return false;
    bool asks = false;
    Zarv::forEachEvent (*input,
                        [&] (const LV2_Atom_Event& event) { asks = asks || isPatchGet (self, event); });
    return asks;
}

// A patch:Set of one parameter at the given frame, appended to the output; false when full.
bool appendValue (Instance& self, const HostParameter& entry, std::int64_t frame, std::uint32_t capacity)
{
    alignas (8) std::uint8_t event[128];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &self.map);
    lv2_atom_forge_set_buffer (&forge, event, sizeof event);
    lv2_atom_forge_frame_time (&forge, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&forge, &object, 0, self.ids.patchSet);
    lv2_atom_forge_key (&forge, self.ids.patchProperty);
    lv2_atom_forge_urid (&forge, entry.property);
    lv2_atom_forge_key (&forge, self.ids.patchValue);
    lv2_atom_forge_float (&forge, hostValueOf (*entry.parameter));
    lv2_atom_forge_pop (&forge, &object);
    return lv2_atom_sequence_append_event (self.blocks.output(), capacity,
                                           reinterpret_cast<const LV2_Atom_Event*> (event)) != nullptr;
}

void announceValues (Instance& self, std::uint32_t capacity)
{
    if (self.announceRequested.exchange (false))
    {
        self.announcing = true;
        self.nextToAnnounce = 0;
    }
    if (!self.announcing || self.blocks.output() == nullptr)
        return;

    // Events keep their time order: the values follow whatever the framework wrote.
    std::int64_t frame = 0;
    Zarv::forEachEvent (*self.blocks.output(),
                        [&] (const LV2_Atom_Event& event) { frame = event.time.frames; });
    for (; self.nextToAnnounce < self.parameters.size(); ++self.nextToAnnounce)
        if (!appendValue (self, self.parameters[self.nextToAnnounce], frame, capacity))
            return;
    self.announcing = false;
}

//==============================================================================
// False when the state holds a text that the framework's decoder must not be given.
bool stateTextIsSafe (const Instance& self, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;

    // The framework takes a program number first and then never reads the text.
    if (retrieve (handle, self.ids.program, &size, &type, &flags) != nullptr && type == self.ids.atomInt &&
        size == sizeof (std::int32_t))
        return true;

    const auto* data = retrieve (handle, self.ids.state, &size, &type, &flags);
    if (data == nullptr || type != self.ids.atomString)
        return true; // refused by the framework itself

    // The same text the framework builds from the bytes.
    const juce::String text (static_cast<const char*> (data), size);
    return Zarv::isSafeBase64Text (text, Zarv::kMaxPluginStateBytes);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle stateHandle, std::uint32_t flags,
                          const LV2_Feature* const* features)
{
    auto& self = instanceOf (handle);
    if (!stateTextIsSafe (self, retrieve, stateHandle))
        return LV2_STATE_ERR_UNKNOWN; // the current sound stays

    const auto status = frameworkState().restore (self.inner, retrieve, stateHandle, flags, features);
    self.announceRequested.exchange (true);
    return status;
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle,
                       std::uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState().save (instanceOf (handle).inner, store, stateHandle, flags, features);
}

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle,
                        const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;

    lastCreatedProcessor = nullptr;
    const auto inner = framework().instantiate (&framework(), rate, bundle, features);
    if (inner == nullptr)
        return nullptr;
    if (lastCreatedProcessor == nullptr)
    {
        framework().cleanup (inner);
        return nullptr;
    }
    return new Instance (inner, *lastCreatedProcessor, *map);
}

void connectPort (LV2_Handle handle, std::uint32_t port, void* data)
{
    auto& self = instanceOf (handle);
    self.blocks.connect (port, data);
    framework().connect_port (self.inner, port, data);
}

void activate (LV2_Handle handle)
{
    framework().activate (instanceOf (handle).inner);
}

void run (LV2_Handle handle, std::uint32_t frames)
{
    auto& self = instanceOf (handle);
    if (hostAsksForValues (self))
        self.announceRequested.exchange (true);

    const auto capacity = self.blocks.outputCapacity();
    self.blocks.run (frames, framework(), self.inner);
    if (capacity > 0)
        announceValues (self, capacity);
}

void deactivate (LV2_Handle handle)
{
    framework().deactivate (instanceOf (handle).inner);
}

void cleanup (LV2_Handle handle)
{
    std::unique_ptr<Instance> self (&instanceOf (handle));
    framework().cleanup (self->inner);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state{save, restore};
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return framework().extension_data (uri);
}

//==============================================================================
// The framework's UI reaches the processor through the plug-in handle it is given, so it gets
// the framework's own handle, not the wrapper's.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        copies.push_back (**feature);
    for (auto& feature : copies)
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
            feature.data = instanceOf (feature.data).inner;

    std::vector<const LV2_Feature*> pointers;
    for (auto& feature : copies)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);

    const auto* ui = juceLv2UiDescriptor (0);
    return ui->instantiate (ui, pluginUri, bundle, write, controller, widget, pointers.data());
}

} // namespace

// Creates the processor for the framework's LV2 client (its createPluginFilter is renamed to this)
// and remembers it for the wrapper.
juce::AudioProcessor* JUCE_CALLTYPE zarvCreateLv2Processor()
{
    auto* processor = createPluginFilter();
    lastCreatedProcessor = processor;
    return processor;
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor{framework().URI, instantiate, connectPort,  activate, run,
                                           deactivate,      cleanup,     extensionData};
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* ui = juceLv2UiDescriptor (index);
    if (ui == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor{ui->URI, instantiateUi, ui->cleanup, ui->port_event,
                                             ui->extension_data};
    return &descriptor;
}
