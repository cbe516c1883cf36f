// Defines the interface identifiers of every VST3 header included here (once per program).
#define INIT_CLASS_IID
#include "Vst3TestHost.h"

#include "Vst3EditorWindow.h"
#include "Vst3HostObject.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Zarv::Testing
{
namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// Non-ASCII units become '?', so a bus named "Out ü" comes back as "Out ?"; a null pointer gives
// an empty string.
std::string fromChar16 (const char16* text)
{
    std::string result;
    for (; text != nullptr && *text != 0; ++text)
        result += *text < 128 ? static_cast<char> (*text) : '?';
    return result;
}

std::wstring toWide (const std::string& text)
{
    // The first call asks for the length in wide characters, counting the terminating zero because
    // the input length is -1.
    const auto length = MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    // A failed size query returns 0. One character is still allocated, so the resize below leaves
    // an empty string rather than underflowing.
    std::wstring wide (static_cast<size_t> (length > 0 ? length : 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    // Drops the terminator that MultiByteToWideChar wrote into the string's own storage.
    wide.resize (wide.size() - 1);
    return wide;
}

// GetProcAddress returns a generic function pointer; the module's own signature is asked for.
template<typename Function>
Function exported (HMODULE library, const char* name)
{
    // Casting through void* turns the FARPROC into the requested signature. A missing export gives
    // a null Function, which callers test.
    return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (library, name)));
}

// A bundle is a folder; the library sits in its architecture folder under the bundle's name.
std::wstring libraryPath (const std::string& bundlePath)
{
    // Anything that is not an existing directory, a DLL path or a missing path, is passed to
    // LoadLibraryW unchanged.
    auto path = toWide (bundlePath);
    const auto attributes = GetFileAttributesW (path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return path;

    // Trailing separators are stripped first, or the last path element would come out empty.
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    // For "C:\Plugins\Zarv.vst3\" this yields "Zarv.vst3", and the result is
    // "C:\Plugins\Zarv.vst3\Contents\x86_64-win\Zarv.vst3". With no separator, npos + 1 wraps to 0
    // and the whole path is the name.
    const auto name = path.substr (path.find_last_of (L"\\/") + 1);
    return path + L"\\Contents\\x86_64-win\\" + name;
}

class HostApplication final : public HostObject<IHostApplication>
{
public:
    // Copies the terminating zero too, since sizeof counts it; the 15 characters fit well inside a
    // String128.
    tresult PLUGIN_API getName (String128 name) override
    {
        const char text[] = "Zarv test host";
        for (size_t i = 0; i < sizeof (text); ++i)
            name[i] = static_cast<char16> (text[i]);
        return kResultOk;
    }
    // Hands the plug-in no host-created objects, such as messages; the out pointer is cleared so
    // callers do not read garbage.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// Takes the edits the editor makes; the host has no automation to write them to.
class ComponentHandler final : public HostObject<IComponentHandler>
{
public:
    // Every edit, and every restart request, is accepted and discarded.
    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

// The component's state on its way to the controller.
class MemoryStream final : public HostObject<IBStream>
{
public:
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads at most what lies between position and the end, never a negative count. After a
        // seek past the end, the count is 0, so memcpy copies nothing.
        const auto count =
            std::clamp<int64> (static_cast<int64> (bytes.size()) - position, 0, std::max (numBytes, 0));
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Writing at or past the end grows the buffer, and any gap left by an earlier seek is
        // zero-filled by resize.
        const auto count = std::max (numBytes, 0);
        if (bytes.size() < static_cast<size_t> (position + count))
            bytes.resize (static_cast<size_t> (position + count));
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (count));
        position += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // Any mode other than kIBSeekCur or kIBSeekEnd counts from the start. The result is
        // clamped at 0 but may pass the end.
        const auto from = mode == kIBSeekCur   ? position
                          : mode == kIBSeekEnd ? static_cast<int64> (bytes.size())
                                               : 0;
        position = std::max<int64> (0, from + offset);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

private:
    std::vector<char> bytes;
    int64 position = 0;
};

class EventList final : public HostObject<IEventList>
{
public:
    // Public so process() can refill the list directly before each block. The plug-in reads it
    // through getEvent.
    std::vector<Event> events;

    int32 PLUGIN_API getEventCount() override { return static_cast<int32> (events.size()); }
    tresult PLUGIN_API getEvent (int32 index, Event& event) override
    {
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        // Copies the event out by value, as the interface's reference parameter expects.
        event = events[static_cast<size_t> (index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent (Event& event) override
    {
        // Output events from the plug-in would land here too, but process() clears the list before
        // every block.
        events.push_back (event);
        return kResultOk;
    }
};

Event toEvent (const Vst3Note& note)
{
    // Zero-initialised so the union's unused fields and the flag bits not set below are 0.
    Event event{};
    event.sampleOffset = note.sampleOffset;
    event.flags = Event::kIsLive;
    if (note.isOn)
    {
        event.type = Event::kNoteOnEvent;
        // Channel 0, no tuning, no length and noteId -1, meaning the note is identified by pitch
        // alone. A note-off with the same pitch therefore ends it.
        event.noteOn = {0, static_cast<int16> (note.pitch), 0.0f, note.velocity, 0, -1};
    }
    else
    {
        event.type = Event::kNoteOffEvent;
        // The field order differs from noteOn: channel, pitch, velocity, noteId, tuning.
        event.noteOff = {0, static_cast<int16> (note.pitch), note.velocity, -1, 0.0f};
    }
    return event;
}
} // namespace

// The loaded DLL and its factory, torn down in reverse order of loading.
struct Vst3TestHost::Module
{
    HMODULE library = nullptr;
    IPluginFactory* factory = nullptr;
    bool initialised = false;

    ~Module()
    {
        // The factory is released while the library's code is still mapped. ExitDll runs only if
        // InitDll reported success, and FreeLibrary comes last.
        if (factory != nullptr)
            factory->release();
        if (initialised)
            if (auto exitDll = exported<bool (*)()> (library, "ExitDll"))
                exitDll();
        if (library != nullptr)
            FreeLibrary (library);
    }
};

// Everything one plug-in instance needs. The host, event list and handler objects are members, so
// the addresses given to the plug-in stay valid for the instance's lifetime.
struct Vst3TestHost::Component
{
    HostApplication host;
    EventList events;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    bool active = false, processing = false;
    ProcessContext context{};
    std::vector<std::vector<float>> channels;

    ComponentHandler handler;
    IEditController* controller = nullptr;
    IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
    bool controllerInitialised = false;

    // Undoes startComponent and startController in reverse: disconnect, release the connection
    // points, terminate and release the controller, stop processing, deactivate, then release the
    // processor and terminate the component. A partly built instance is cleaned up the same way,
    // because each step checks its own flag or pointer.
    ~Component()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : {componentPoint, controllerPoint})
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            if (controllerInitialised)
                controller->terminate();
            controller->release();
        }
        if (processing)
            processor->setProcessing (false);
        if (active)
            component->setActive (false);
        if (processor != nullptr)
            processor->release();
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }
};

// Each failure stores its message in failure and stops. Later calls see a null factory and report
// or return nothing, so construction never throws for a bad module.
Vst3TestHost::Vst3TestHost (const std::string& bundlePath)
    : module (std::make_unique<Module>())
{
    module->library = LoadLibraryW (libraryPath (bundlePath).c_str());
    if (module->library == nullptr)
    {
        failure = "cannot load " + bundlePath + " (error " + std::to_string (GetLastError()) + ")";
        return;
    }

    const auto initDll = exported<bool (*)()> (module->library, "InitDll");
    const auto exitDll = exported<bool (*)()> (module->library, "ExitDll");
    const auto getFactory = exported<IPluginFactory*(PLUGIN_API*)()> (module->library, "GetPluginFactory");
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
    {
        failure = "the module does not export InitDll, ExitDll and GetPluginFactory";
        return;
    }
    // The result is stored before it is tested, so the Module destructor knows whether ExitDll is
    // owed.
    if (!(module->initialised = initDll()))
    {
        failure = "InitDll failed";
        return;
    }
    if ((module->factory = getFactory()) == nullptr)
        failure = "GetPluginFactory returned no factory";
}

Vst3TestHost::~Vst3TestHost()
{
    // The plug-in's objects run code from the library, so they must be released before the Module
    // frees it.
    component.reset(); // before the module that holds its code goes
}

std::string Vst3TestHost::factoryVendor() const
{
    PFactoryInfo info{};
    if (module->factory == nullptr || module->factory->getFactoryInfo (&info) != kResultOk)
        return {};
    // PFactoryInfo holds plain char arrays, so the vendor converts directly.
    return info.vendor;
}

std::vector<Vst3ClassInfo> Vst3TestHost::classes() const
{
    std::vector<Vst3ClassInfo> result;
    IPluginFactory2* factory2 = nullptr;
    if (module->factory == nullptr ||
        module->factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) !=
            kResultOk)
        return result;

    // A class whose info cannot be read still gets an empty entry, so positions in the result
    // match the index startComponent takes.
    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 info{};
        if (factory2->getClassInfo2 (i, &info) == kResultOk)
            result.push_back ({info.category, info.name, info.subCategories, info.vendor});
        else
            result.push_back ({});
    }
    factory2->release();
    return result;
}

bool Vst3TestHost::startComponent (int index, double sampleRate, int maxBlockSize)
{
    PClassInfo info{};
    // The comma expression stores the message and returns false; the same pattern follows below.
    // On any failure, created is destroyed, releasing what was acquired, and an earlier component
    // stays in place.
    if (module->factory == nullptr || module->factory->getClassInfo (index, &info) != kResultOk)
        return failure = "no class " + std::to_string (index), false;

    auto created = std::make_unique<Component>();
    void* object = nullptr;
    if (module->factory->createInstance (info.cid, IComponent::iid, &object) != kResultOk ||
        object == nullptr)
        return failure = "the factory created no component", false;
    auto& c = *created;
    c.component = static_cast<IComponent*> (object);

    if (c.component->initialize (&c.host) != kResultOk)
        return failure = "initialize failed", false;
    // The processor is a second interface on the same object and holds its own reference, which
    // the Component destructor releases separately.
    if (c.component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&c.processor)) !=
        kResultOk)
        return failure = "the component is no audio processor", false;

    SpeakerArrangement stereo = SpeakerArr::kStereo;
    // No input buses and exactly one stereo output. Only kResultTrue counts as agreement.
    if (c.processor->setBusArrangements (nullptr, 0, &stereo, 1) != kResultTrue)
        return failure = "stereo output refused", false;
    c.component->activateBus (kAudio, kOutput, 0, true);
    // Instruments without an event input still start; they simply ignore the notes.
    if (c.component->getBusCount (kEvent, kInput) > 0)
        c.component->activateBus (kEvent, kInput, 0, true);

    ProcessSetup setup{kRealtime, kSample32, maxBlockSize, sampleRate};
    if (c.processor->setupProcessing (setup) != kResultOk)
        return failure = "setupProcessing failed", false;
    if (c.component->setActive (true) != kResultOk)
        return failure = "setActive failed", false;
    // Each flag is set right after its step, so the destructor undoes exactly what took effect.
    c.active = true;
    c.processor->setProcessing (true); // optional for a plug-in: kNotImplemented is fine
    c.processing = true;

    c.context.sampleRate = sampleRate;
    c.context.tempo = 120.0;
    c.context.timeSigNumerator = c.context.timeSigDenominator = 4;
    // The transport always reports playing at 120 bpm in 4/4, starting at sample 0.
    c.context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    // Two channels, because the output bus is stereo. process() resizes them per block.
    c.channels.assign (2, std::vector<float> (static_cast<size_t> (maxBlockSize)));
    component = std::move (created);
    return true;
}

int Vst3TestHost::numOutputBuses() const
{
    // Zero before a component has started.
    return component != nullptr ? component->component->getBusCount (kAudio, kOutput) : 0;
}

std::string Vst3TestHost::outputBusName() const
{
    BusInfo info{};
    if (component == nullptr || component->component->getBusInfo (kAudio, kOutput, 0, info) != kResultOk)
        return {};
    return fromChar16 (info.name);
}

std::vector<std::vector<float>> Vst3TestHost::process (int numSamples, const std::vector<Vst3Note>& notes)
{
    // Requires a started component; it is dereferenced without a check.
    auto& c = *component;
    c.events.events.clear();
    for (const auto& note : notes)
        c.events.events.push_back (toEvent (note));

    float* pointers[2];
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Each block starts from silence and has exactly numSamples samples, so the returned
        // vectors have that length.
        c.channels[ch].assign (static_cast<size_t> (numSamples), 0.0f);
        pointers[ch] = c.channels[ch].data();
    }
    AudioBusBuffers output{};
    output.numChannels = 2;
    output.channelBuffers32 = pointers;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = numSamples;
    data.numOutputs = 1;
    data.outputs = &output;
    // The same list object is passed every block, holding only this block's notes.
    data.inputEvents = &c.events;
    data.processContext = &c.context;

    // A failure is recorded, but the block is still returned and the transport still advances.
    if (c.processor->process (data) != kResultOk)
        failure = "process failed";
    // After two blocks of 256 samples, the next block starts at project time 512.
    c.context.projectTimeSamples += numSamples;
    // Returns a copy, so the caller's vectors do not change on the next call.
    return c.channels;
}

bool Vst3TestHost::startController()
{
    if (component == nullptr)
        return failure = "no component to control", false;
    auto& c = *component;
    // A component that returns an error here has no separate controller, so startController fails.
    TUID controllerClass{};
    if (c.component->getControllerClassId (controllerClass) != kResultOk)
        return failure = "the component names no controller class", false;
    void* object = nullptr;
    if (module->factory->createInstance (controllerClass, IEditController::iid, &object) != kResultOk ||
        object == nullptr)
        return failure = "the factory created no controller", false;
    c.controller = static_cast<IEditController*> (object);
    // Uses the same host application object as the component.
    if (c.controller->initialize (&c.host) != kResultOk)
        return failure = "the controller's initialize failed", false;
    c.controllerInitialised = true;
    c.controller->setComponentHandler (&c.handler);

    // Component and controller talk through their connection points, each told of the other.
    if (c.component->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&c.componentPoint)) !=
            kResultOk ||
        c.controller->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&c.controllerPoint)) !=
            kResultOk)
        return failure = "component or controller has no connection point", false;
    if (c.componentPoint->connect (c.controllerPoint) != kResultOk ||
        c.controllerPoint->connect (c.componentPoint) != kResultOk)
        return failure = "component and controller did not connect", false;

    // The controller starts from the component's state, as it does in every host.
    MemoryStream state;
    // getState writes the state into the stream from position 0. The rewind below lets
    // setComponentState read it from the start.
    if (c.component->getState (&state) != kResultOk)
        return failure = "the component gave no state", false;
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    // Whether a controller keeps anything of it is its own business: no answer is an error.
    c.controller->setComponentState (&state);
    return true;
}

std::unique_ptr<Vst3EditorWindow> Vst3TestHost::openEditor()
{
    IPlugView* view = nullptr;
    // The window is built even when there is no controller or no view, with a null view.
    if (component != nullptr && component->controller != nullptr)
        view = component->controller->createView (ViewType::kEditor);
    return std::make_unique<Vst3EditorWindow> (view);
}

namespace
{
// The controller's parameter that selects a program, if it has one, and its number of steps.
std::pair<ParamID, int32> programParameter (IEditController& controller)
{
    // The first parameter flagged as program change wins. The {0, 0} fallback's id means nothing,
    // so callers test the step count before using it.
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        if (controller.getParameterInfo (i, info) == kResultOk &&
            (info.flags & ParameterInfo::kIsProgramChange) != 0)
            return {info.id, info.stepCount};
    }
    return {0, 0};
}
} // namespace

int Vst3TestHost::numPrograms() const
{
    if (component == nullptr || component->controller == nullptr)
        return 0;
    const auto steps = programParameter (*component->controller).second;
    // A stepCount of 0 marks a continuous parameter, so there are no programs. A stepCount of 3
    // gives four programs, 0 to 3.
    return steps > 0 ? steps + 1 : 0;
}

int Vst3TestHost::currentProgram() const
{
    // This check also guarantees a component and a controller before they are dereferenced.
    if (numPrograms() == 0)
        return -1;
    const auto [id, steps] = programParameter (*component->controller);
    // Maps the normalised value back to an index: with 3 steps, 0.6667 × 3 rounds to 2.
    return static_cast<int> (std::lround (component->controller->getParamNormalized (id) * steps));
}

bool Vst3TestHost::selectProgram (int index)
{
    // Out-of-range indices are refused without touching the controller.
    if (index < 0 || index >= numPrograms())
        return false;
    const auto [id, steps] = programParameter (*component->controller);
    // Index 2 of 3 steps becomes 0.6667. The value is set on the controller only.
    return component->controller->setParamNormalized (id, static_cast<ParamValue> (index) / steps) ==
           kResultOk;
}
} // namespace Zarv::Testing
