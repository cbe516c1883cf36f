// The LV2 entry points: the framework's plug-in and UI descriptors, handed out wrapped.
//
// The framework's LV2 client is compiled with its descriptor functions renamed (see
// plugin/CMakeLists.txt); these wrappers add what it lacks:
// - a host's saved state text is checked before the framework's base-64 decoder sees it, which
//   allocates whatever size the text declares and throws through the host's C callback;
// - every parameter value is announced to the host after instantiation, after a restore and when
//   the host asks with patch:Get, so hosts show the values the plug-in holds, without a call into
//   the host on the audio thread: every URID is mapped when the instance is made;
// - blocks that carry more MIDI than the framework's event buffer holds are run in parts, so the
//   audio thread never grows that buffer;
// - a restore that the processor refused is reported to the host as refused;
// - every UI is known to the instance it shows, so an instance freed while its UI is open closes
//   that UI's editor first, and the UI's later cleanup touches nothing freed;
// - an instance is made and freed only while the message thread runs none of its callbacks,
//   whichever thread the host makes or frees it on.
#include "Lv2Blocks.h"
#include "Lv2MessageThreadHold.h"

#include "engine/processor/ZarvProcessor.h"
#include "engine/state/SafeBase64.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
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

struct Instance;

// One UI as the host knows it. The framework's UI holds the editor and a pointer to the framework's
// plug-in instance; `inner` is emptied once that UI is closed, whoever closed it.
struct Ui
{
    LV2UI_Handle inner = nullptr;
    Instance* owner = nullptr; // empty once the instance is gone

    // The host's functions that the framework's UI calls back, and what it is given in their place.
    LV2UI_Write_Function hostWrite = nullptr;
    LV2UI_Controller hostController = nullptr;
    LV2UI_Resize hostResize{};
    LV2_URID_Map hostMap{};
    LV2UI_Resize resize{};
    LV2_URID_Map map{};
};

// Every call into the framework's UI and every making and free of an instance passes this gate.
// While a UI is open the framework runs its messages (the instances' timers and async updates among
// them) on the host's UI thread, inside the host's calls of the UI, so with the gate held none of
// them runs there. The gate also guards every Ui's links and every instance's list of UIs, and
// keeps makings and frees apart: the framework counts its users in a plain counter, which each of
// its instances and each hold of its message thread changes as it comes and goes.
//
// A call into the UI lets go of the gate while the framework's UI calls back into the host (see
// HostCall): a host may hold a lock of its own around making an instance, and a UI call waiting
// for that lock must not keep the making waiting for it. The thread is inside the host then, and
// runs no message until it has the gate back.
class Gate
{
public:
    void lock()
    {
        if (holds == 0)
            mutex.lock();
        ++holds;
    }

    bool try_lock()
    {
        if (holds == 0 && !mutex.try_lock())
            return false;
        ++holds;
        return true;
    }

    void unlock()
    {
        if (--holds == 0)
            mutex.unlock();
    }

    // Lets go of every hold the calling thread has; the count is for takeBack.
    int letGo()
    {
        const int held = std::exchange (holds, 0);
        if (held > 0)
            mutex.unlock();
        return held;
    }

    void takeBack (int held)
    {
        if (held == 0)
            return;
        mutex.lock();
        holds = held;
    }

private:
    std::mutex mutex;
    inline static thread_local int holds = 0; // the calling thread's nested holds
};

Gate gate;
thread_local int uiCallDepth = 0; // calls into the framework's UI under way on this thread

// Instances the host has freed, waiting for the gate: a host's thread never waits for its own UI
// thread, which may be waiting for it.
std::mutex waitingLock;
std::vector<Instance*> waitingToBeFreed;

struct Instance
{
    Instance (LV2_Handle innerHandle, juce::AudioProcessor& p, const LV2_URID_Map& m)
        : inner (innerHandle)
        , processor (p)
        , ids (m)
        , blocks (p, m)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            const auto id =
                withId != nullptr ? withId->getParameterID() : juce::String (parameter->getParameterIndex());
            const auto uri = juce::String (JucePlugin_LV2URI) + ":" + juce::URL::addEscapeChars (id, true);
            parameters.push_back ({Urids::mapUri (m, uri.toRawUTF8()), parameter});
        }

        // The forge maps its atom types through the host here, once: a host's map may lock or
        // search, so the audio thread only ever points the forge at a new buffer.
        auto map = m; // the initialiser takes the map as non-const
        lv2_atom_forge_init (&forge, &map);
    }

    LV2_Handle inner;
    juce::AudioProcessor& processor;
    Urids ids;
    std::vector<HostParameter> parameters;
    Zarv::Lv2Blocks blocks;
    LV2_Atom_Forge forge; // used by the audio thread only, once made

    // Raised by instantiation, restores and patch:Get; the audio thread then announces every
    // value, as many per block as the output holds, resuming where it stopped.
    std::atomic<bool> announceRequested{true};
    std::size_t nextToAnnounce = 0;
    bool announcing = false;

    // The UIs open on this instance (guarded by the gate).
    std::vector<Ui*> uis;
    // Freed by the host while a UI was open off the message thread: the instance stays until that
    // UI's cleanup, so the editor never outlives its processor.
    bool freedByHost = false;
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
    auto* forge = &self.forge;
    lv2_atom_forge_set_buffer (forge, event, sizeof event);
    lv2_atom_forge_frame_time (forge, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (forge, &object, 0, self.ids.patchSet);
    lv2_atom_forge_key (forge, self.ids.patchProperty);
    lv2_atom_forge_urid (forge, entry.property);
    lv2_atom_forge_key (forge, self.ids.patchValue);
    lv2_atom_forge_float (forge, hostValueOf (*entry.parameter));
    lv2_atom_forge_pop (forge, &object);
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
// What the framework's restore will read from a host's saved state.
enum class SavedState
{
    program,     // a program number; the text is never read
    text,        // a state text, given to the processor
    damagedText, // a text that the framework's decoder must not be given
    other,       // nothing the framework takes: it refuses the state itself
};

SavedState savedStateOf (const Instance& self, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;

    // The framework takes a program number first and then never reads the text.
    if (retrieve (handle, self.ids.program, &size, &type, &flags) != nullptr && type == self.ids.atomInt &&
        size == sizeof (std::int32_t))
        return SavedState::program;

    const auto* data = retrieve (handle, self.ids.state, &size, &type, &flags);
    if (data == nullptr || type != self.ids.atomString)
        return SavedState::other;

    // The same text the framework builds from the bytes.
    const juce::String text (static_cast<const char*> (data), size);
    return Zarv::isSafeBase64Text (text, Zarv::kMaxPluginStateBytes) ? SavedState::text
                                                                     : SavedState::damagedText;
}

bool processorRefusedLastState (const Instance& self)
{
    const auto* zarv = dynamic_cast<const ZarvProcessor*> (&self.processor);
    return zarv != nullptr && zarv->lastStateWasRefused();
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle stateHandle, std::uint32_t flags,
                          const LV2_Feature* const* features)
{
    auto& self = instanceOf (handle);
    const auto saved = savedStateOf (self, retrieve, stateHandle);
    if (saved == SavedState::damagedText)
        return LV2_STATE_ERR_UNKNOWN; // the current sound stays

    auto status = frameworkState().restore (self.inner, retrieve, stateHandle, flags, features);
    // The framework reports success for any text it could decode; the processor may still have
    // refused what the text held, keeping the sound as it was.
    if (saved == SavedState::text && status == LV2_STATE_SUCCESS && processorRefusedLastState (self))
        status = LV2_STATE_ERR_UNKNOWN;
    self.announceRequested.exchange (true);
    return status;
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle,
                       std::uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState().save (instanceOf (handle).inner, store, stateHandle, flags, features);
}

//==============================================================================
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

// Calls no function the host handed over: the host's URID map may lock or search, so everything
// it maps for a block was mapped when the instance was made, here and in the framework's client.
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

bool onMessageThread()
{
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->isThisTheMessageThread();
}

const LV2UI_Descriptor& frameworkUi()
{
    return *juceLv2UiDescriptor (0);
}

// Closes the framework's UI (its editor with it) while its processor still exists.
void closeFrameworkUi (Ui& ui)
{
    if (ui.inner != nullptr)
        frameworkUi().cleanup (std::exchange (ui.inner, nullptr));
}

void freeInstance (Instance& self)
{
    framework().cleanup (self.inner);
    delete &self;
}

// Frees an instance the host has freed. Called with the gate held and no call into the framework's
// UI under way outside the host, so the host's UI thread runs no message; the framework's own
// message thread is held between two for the free.
void release (Instance& self)
{
    if (!self.uis.empty())
    {
        // The editor never outlives its processor. Components are deleted only on the message
        // thread (with a UI open, the thread the host runs its UI on); from any other thread the
        // instance waits for its last UI's cleanup instead.
        if (!onMessageThread())
        {
            self.freedByHost = true;
            return;
        }
        for (auto* ui : self.uis)
        {
            closeFrameworkUi (*ui);
            ui->owner = nullptr;
        }
        self.uis.clear();
    }
    const Zarv::Lv2MessageThreadHold hold;
    freeInstance (self);
}

void releaseWaitingInstances()
{
    for (;;)
    {
        {
            // Whoever holds the gate releases them once it lets go; a call into the UI nested in
            // another does so when the outermost one ends.
            const std::unique_lock<Gate> held (gate, std::try_to_lock);
            if (!held.owns_lock() || uiCallDepth > 0)
                return;
            std::vector<Instance*> instances;
            {
                const std::lock_guard<std::mutex> lock (waitingLock);
                instances.swap (waitingToBeFreed);
            }
            for (auto* instance : instances)
                release (*instance);
        }
        // One may have come while the gate was held, from a thread that found it taken.
        const std::lock_guard<std::mutex> lock (waitingLock);
        if (waitingToBeFreed.empty())
            return;
    }
}

void waitToBeFreed (Instance& self)
{
    const std::lock_guard<std::mutex> lock (waitingLock);
    waitingToBeFreed.push_back (&self);
}

// Freed at once while the gate is free; otherwise by whoever holds it (a call into the framework's
// UI, on the thread that made it, a making or another free) as soon as it lets go.
void cleanup (LV2_Handle handle)
{
    waitToBeFreed (instanceOf (handle));
    releaseWaitingInstances();
}

// Holds the gate and, once it lets go, makes the frees that came meanwhile.
class GatePass
{
public:
    GatePass()
        : held (gate)
    {
    }

    ~GatePass()
    {
        held.unlock();
        releaseWaitingInstances();
    }

    GatePass (const GatePass&) = delete;
    GatePass& operator= (const GatePass&) = delete;

private:
    std::unique_lock<Gate> held;
};

// Held around every call into the framework's UI: it keeps makings and frees out while the
// framework may be running messages; the frees that came meanwhile are made once the outermost
// call ends.
class UiCall
{
public:
    UiCall() { ++uiCallDepth; }
    ~UiCall() { --uiCallDepth; }

    UiCall (const UiCall&) = delete;
    UiCall& operator= (const UiCall&) = delete;

private:
    GatePass pass;
};

// Made around every call from the framework's UI into the host, which may be waiting for a lock the
// host holds around making an instance on another thread: the gate is let go meanwhile. The thread
// runs no message before it has the gate back, and an instance whose UI is open is not freed from
// another thread, so nothing the call is inside of can go.
class HostCall
{
public:
    HostCall()
        : held (gate.letGo())
    {
    }

    ~HostCall() { gate.takeBack (held); }

    HostCall (const HostCall&) = delete;
    HostCall& operator= (const HostCall&) = delete;

private:
    int held;
};

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle,
                        const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;

    // Made while no callback can run on the message thread: the processor's parameter tree starts
    // its timer before it holds its parameters, and the timer's first tick may come at once. The
    // gate waits only for a free or a call into the UI under way, never for one inside the host.
    const GatePass pass;
    const Zarv::Lv2MessageThreadHold hold;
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

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state{save, restore};
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return framework().extension_data (uri);
}

//==============================================================================
// The framework's UI calls back into the host through these, each a HostCall.
void writeThroughHost (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                       std::uint32_t protocol, const void* buffer)
{
    auto& ui = *static_cast<Ui*> (controller);
    const HostCall call;
    ui.hostWrite (ui.hostController, port, size, protocol, buffer);
}

int resizeThroughHost (LV2UI_Feature_Handle handle, int width, int height)
{
    auto& ui = *static_cast<Ui*> (handle);
    const HostCall call;
    return ui.hostResize.ui_resize (ui.hostResize.handle, width, height);
}

LV2_URID mapThroughHost (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& ui = *static_cast<Ui*> (handle);
    const HostCall call;
    return ui.hostMap.map (ui.hostMap.handle, uri);
}

// Forgets a UI that is closing or could not be made; an instance the host freed meanwhile goes
// once its last UI has.
void forgetUi (Ui& ui)
{
    if (auto* owner = std::exchange (ui.owner, nullptr))
    {
        owner->uis.erase (std::remove (owner->uis.begin(), owner->uis.end(), &ui), owner->uis.end());
        if (owner->freedByHost && owner->uis.empty())
            waitToBeFreed (*owner);
    }
}

// The framework's UI reaches the processor through the plug-in handle it is given, so it gets
// the framework's own handle, not the wrapper's. The host gets a handle of the wrapper's, which
// stays valid until the host's own cleanup of it, whatever happened to the instance.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    auto ui = std::make_unique<Ui>();
    ui->hostWrite = write;
    ui->hostController = controller;

    std::vector<LV2_Feature> copies;
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        copies.push_back (**feature);
    for (auto& feature : copies)
    {
        if (feature.data == nullptr)
            continue;
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0)
        {
            ui->owner = &instanceOf (feature.data);
            feature.data = ui->owner->inner;
        }
        else if (std::strcmp (feature.URI, LV2_UI__resize) == 0)
        {
            ui->hostResize = *static_cast<const LV2UI_Resize*> (feature.data);
            ui->resize = {ui.get(), ui->hostResize.ui_resize != nullptr ? resizeThroughHost : nullptr};
            feature.data = &ui->resize;
        }
        else if (std::strcmp (feature.URI, LV2_URID__map) == 0)
        {
            ui->hostMap = *static_cast<const LV2_URID_Map*> (feature.data);
            ui->map = {ui.get(), mapThroughHost};
            feature.data = &ui->map;
        }
    }

    std::vector<const LV2_Feature*> pointers;
    for (auto& feature : copies)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);

    const UiCall call;
    // Known to its instance before the framework's UI is made, which calls the host meanwhile: an
    // instance freed on another thread then waits for this UI's cleanup.
    if (ui->owner != nullptr)
        ui->owner->uis.push_back (ui.get());
    ui->inner = frameworkUi().instantiate (&frameworkUi(), pluginUri, bundle,
                                           write != nullptr ? writeThroughHost : nullptr, ui.get(), widget,
                                           pointers.data());
    if (ui->inner == nullptr)
    {
        forgetUi (*ui);
        return nullptr;
    }
    return ui.release();
}

Ui& uiOf (LV2UI_Handle handle)
{
    return *static_cast<Ui*> (handle);
}

void cleanupUi (LV2UI_Handle handle)
{
    const UiCall call; // frees an instance the host freed earlier once this call ends
    const std::unique_ptr<Ui> ui (&uiOf (handle));
    forgetUi (*ui);
    closeFrameworkUi (*ui); // nothing left to close when the instance went first
}

void uiPortEvent (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                  const void* buffer)
{
    const UiCall call;
    if (auto inner = uiOf (handle).inner)
        frameworkUi().port_event (inner, port, size, format, buffer);
}

// The framework's own UI interfaces, which expect its UI handle.
const void* frameworkUiInterface (const char* uri)
{
    return frameworkUi().extension_data != nullptr ? frameworkUi().extension_data (uri) : nullptr;
}

int uiIdle (LV2UI_Handle handle)
{
    const UiCall call;
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*> (frameworkUiInterface (LV2_UI__idleInterface));
    const auto inner = uiOf (handle).inner;
    return inner != nullptr && idle != nullptr ? idle->idle (inner) : 1; // non-zero: the UI is closed
}

int uiResize (LV2UI_Feature_Handle handle, int width, int height)
{
    const UiCall call;
    const auto* resize = static_cast<const LV2UI_Resize*> (frameworkUiInterface (LV2_UI__resize));
    const auto inner = handle != nullptr ? uiOf (handle).inner : nullptr;
    return inner != nullptr && resize != nullptr ? resize->ui_resize (inner, width, height) : 1;
}

std::uint32_t uiGetOptions (LV2_Handle handle, LV2_Options_Option* options)
{
    const UiCall call;
    const auto* inner =
        static_cast<const LV2_Options_Interface*> (frameworkUiInterface (LV2_OPTIONS__interface));
    const auto ui = uiOf (handle).inner;
    return ui != nullptr && inner != nullptr ? inner->get (ui, options) : LV2_OPTIONS_ERR_UNKNOWN;
}

std::uint32_t uiSetOptions (LV2_Handle handle, const LV2_Options_Option* options)
{
    const UiCall call;
    const auto* inner =
        static_cast<const LV2_Options_Interface*> (frameworkUiInterface (LV2_OPTIONS__interface));
    const auto ui = uiOf (handle).inner;
    return ui != nullptr && inner != nullptr ? inner->set (ui, options) : LV2_OPTIONS_ERR_UNKNOWN;
}

// The interfaces that take a UI handle are handed out wrapped; any other the framework's own.
const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle{uiIdle};
    static const LV2UI_Resize resize{nullptr, uiResize};
    static const LV2_Options_Interface options{uiGetOptions, uiSetOptions};
    const void* underlying = frameworkUiInterface (uri);
    if (underlying == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return underlying;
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
    if (index != 0 || juceLv2UiDescriptor (0) == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor{frameworkUi().URI, instantiateUi, cleanupUi, uiPortEvent,
                                             uiExtensionData};
    return &descriptor;
}
