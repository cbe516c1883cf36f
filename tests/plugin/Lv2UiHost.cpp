/*
 * Opens an X display with a black top-level parent window, then loads a UI library with dlopen,
 * picks the descriptor whose URI matches and instantiates it inside that window. The UI gets
 * instance-access to the plug-in host's running instance, the host's URID map, a sample-rate
 * option and a resize feature. Impl keeps the library, descriptor, UI handle, widget and the
 * feature arrays, so the pointers handed to instantiate stay valid while the UI lives. idle drives
 * the UI's idle interface, the queries read the widget's window from the X server, and close runs
 * the UI's cleanup before unloading the library.
 */
#include "Lv2UiHost.h"
#include "support/DesktopAtoms.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace Zarv::Testing
{
struct Lv2UiHost::Impl
{
    Lv2TestHost& pluginHost;
    Display* display = nullptr;
    Window parent = 0;

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    const LV2_Options_Interface* uiOptions = nullptr;
    // Test hook run by hostResize before the requested size is stored.
    std::function<void()> onResizeRequest;

    LV2_URID_Map mapData{};
    LV2UI_Resize hostResize{};
    // The sample-rate option points here, so the UI reads 48000 whatever rate the plug-in host
    // runs at.
    float sampleRate = 48000.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    // features points into featureStore, and featureStore points into options.data(), so neither
    // vector may be refilled while a UI is open.
    std::vector<const LV2_Feature*> features;
    // Stays {0, 0} until the UI first asks for a size.
    WindowSize requested;

    explicit Impl (Lv2TestHost& host)
        : pluginHost (host)
    {
    }
};

namespace
{
// The handle is the Lv2TestHost set in open, so the UI's URIDs share one table with the plug-in
// host's.
LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Lv2TestHost*> (handle)->map (uri);
}

// Runs on whichever thread is inside a UI call; it records the size and accepts it (0) without
// resizing any window itself.
int hostResize (LV2UI_Feature_Handle handle, int width, int height)
{
    auto& impl = *static_cast<Lv2UiHost::Impl*> (handle);
    if (impl.onResizeRequest)
        impl.onResizeRequest();
    impl.requested = {width, height};
    return 0;
}

// The UI reaches the plug-in through instance-access, so nothing is written to ports.
void writeToPort (LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

// Reads and discards every event queued on the host's connection so the queue does not grow;
// nothing acts on them.
void handlePendingEvents (Display* display)
{
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}
} // namespace

Lv2UiHost::Lv2UiHost (Lv2TestHost& pluginHost, int parentWidth, int parentHeight)
    : impl (std::make_unique<Impl> (pluginHost))
{
    impl->display = XOpenDisplay (nullptr);
    // Without a display the object stays inert: hasDisplay is false and open refuses.
    if (impl->display == nullptr)
        return;
    ZarvTest::internDesktopAtoms (impl->display);
    const auto screen = DefaultScreen (impl->display);
    impl->parent = XCreateSimpleWindow (
        impl->display, RootWindow (impl->display, screen), 0, 0, unsigned (parentWidth),
        unsigned (parentHeight), 0, BlackPixel (impl->display, screen), BlackPixel (impl->display, screen));
    XMapWindow (impl->display, impl->parent);
    // The sync makes the parent exist on the server before a UI is created inside it.
    XSync (impl->display, False);
}

Lv2UiHost::~Lv2UiHost()
{
    // Closing first lets the UI's cleanup run while the parent window and display still exist.
    close();
    if (impl->display != nullptr)
    {
        XDestroyWindow (impl->display, impl->parent);
        XCloseDisplay (impl->display);
    }
}

bool Lv2UiHost::hasDisplay() const
{
    return impl->display != nullptr;
}

bool Lv2UiHost::open (const std::string& binaryPath, const std::string& uiUri, const std::string& pluginUri)
{
    // instance-access hands the UI the raw instance, so a live instance is required.
    if (impl->display == nullptr || impl->pluginHost.instanceHandle() == nullptr)
        return false;

    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than later.
    impl->library = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (impl->library == nullptr)
        return false;
    auto* descriptorFunction =
        reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (impl->library, "lv2ui_descriptor"));
    if (descriptorFunction == nullptr)
        return false;
    // Walks indices until the function returns null; with duplicate URIs the last match is used.
    for (std::uint32_t i = 0; const auto* d = descriptorFunction (i); ++i)
        if (uiUri == d->URI)
            impl->descriptor = d;
    if (impl->descriptor == nullptr)
        return false;

    auto& host = impl->pluginHost;
    impl->mapData = {&host, mapUri};
    impl->hostResize = {impl.get(), hostResize};
    // The list ends with an all-zero entry, as the options feature requires.
    impl->options = {{LV2_OPTIONS_INSTANCE, 0, host.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"),
                      sizeof (float), host.map ("http://lv2plug.in/ns/ext/atom#Float"), &impl->sampleRate},
                     {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // The parent is passed as its X window id cast to a pointer; the idle-interface feature
    // carries no data.
    impl->featureStore = {{LV2_UI__parent, reinterpret_cast<void*> (impl->parent)},
                          {LV2_INSTANCE_ACCESS_URI, host.instanceHandle()},
                          {LV2_URID__map, &impl->mapData},
                          {LV2_OPTIONS__options, impl->options.data()},
                          {LV2_UI__idleInterface, nullptr},
                          {LV2_UI__resize, &impl->hostResize}};
    impl->features.clear();
    for (auto& feature : impl->featureStore)
        impl->features.push_back (&feature);
    // LV2 feature arrays are null-terminated.
    impl->features.push_back (nullptr);

    // Keeps the trailing slash: "/x/Zarv.lv2/libZarv.so" gives "/x/Zarv.lv2/"; a path without a
    // slash gives "" because npos + 1 is 0.
    const auto bundle = binaryPath.substr (0, binaryPath.find_last_of ('/') + 1);
    impl->handle = impl->descriptor->instantiate (impl->descriptor, pluginUri.c_str(), bundle.c_str(),
                                                  writeToPort, nullptr, &impl->widget, impl->features.data());
    if (impl->handle == nullptr)
        return false;

    if (impl->descriptor->extension_data != nullptr)
    {
        impl->idleInterface = static_cast<const LV2UI_Idle_Interface*> (
            impl->descriptor->extension_data (LV2_UI__idleInterface));
        impl->uiResize = static_cast<const LV2UI_Resize*> (impl->descriptor->extension_data (LV2_UI__resize));
        impl->uiOptions = static_cast<const LV2_Options_Interface*> (
            impl->descriptor->extension_data (LV2_OPTIONS__interface));
    }
    // Without an idle interface the UI stays instantiated (isOpen is true) though open reports
    // false.
    return impl->idleInterface != nullptr;
}

bool Lv2UiHost::isOpen() const
{
    return impl->handle != nullptr;
}

// With times 0 no UI call is made and 0 is returned; a non-zero result does not stop the loop,
// only a cleared handle does.
int Lv2UiHost::idle (int times, int pauseMs)
{
    int result = 0;
    for (int i = 0; i < times && impl->handle != nullptr; ++i)
    {
        handlePendingEvents (impl->display);
        result = impl->idleInterface->idle (impl->handle);
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
    }
    // The sync lets widget queries after idling see the UI's finished requests.
    XSync (impl->display, False);
    return result;
}

bool Lv2UiHost::idleUntil (const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!done())
        if (std::chrono::steady_clock::now() > giveUp || impl->handle == nullptr || idle (1) != 0)
            return false;
    return true;
}

bool Lv2UiHost::clickAt (int x, int y)
{
    int event = 0, error = 0, major = 0, minor = 0;
    // Fake input needs the XTest extension, and its motion event takes root coordinates, hence the
    // translation from the widget's window.
    if (impl->widget == nullptr || !XTestQueryExtension (impl->display, &event, &error, &major, &minor))
        return false;
    const auto root = DefaultRootWindow (impl->display);
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates (impl->display, Window (reinterpret_cast<std::uintptr_t> (impl->widget)), root,
                                x, y, &rootX, &rootY, &child))
        return false;

    // Screen -1 means the current screen; the idle calls between motion, press and release let the
    // UI see the pointer arrive before the button.
    XTestFakeMotionEvent (impl->display, -1, rootX, rootY, CurrentTime);
    XFlush (impl->display);
    idle (5);
    XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
    XFlush (impl->display);
    idle (5);
    XTestFakeButtonEvent (impl->display, 1, False, CurrentTime);
    XFlush (impl->display);
    return true;
}

WindowSize Lv2UiHost::requestedSize() const
{
    return impl->requested;
}

void Lv2UiHost::onResizeRequest (std::function<void()> callback)
{
    impl->onResizeRequest = std::move (callback);
}

bool Lv2UiHost::setScaleFactor (float factor)
{
    if (impl->uiOptions == nullptr || impl->handle == nullptr)
        return false;
    auto& host = impl->pluginHost;
    // The array and factor live on this stack frame, so they are valid only during the set call.
    const LV2_Options_Option options[]{{LV2_OPTIONS_INSTANCE, 0, host.map (LV2_UI__scaleFactor),
                                        sizeof (float), host.map (LV2_ATOM__Float), &factor},
                                       {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    return impl->uiOptions->set (impl->handle, options) == LV2_OPTIONS_SUCCESS;
}

bool Lv2UiHost::resizeUi (int width, int height)
{
    if (impl->uiResize == nullptr || impl->handle == nullptr)
        return false;
    // The UI's resize interface takes the UI instance as its handle.
    return impl->uiResize->ui_resize (impl->handle, width, height) == 0;
}

WindowSize Lv2UiHost::widgetSize() const
{
    XWindowAttributes attributes{};
    // A zero size means no widget or a failed query.
    if (impl->widget == nullptr ||
        XGetWindowAttributes (impl->display, Window (reinterpret_cast<std::uintptr_t> (impl->widget)),
                              &attributes) == 0)
        return {};
    return {attributes.width, attributes.height};
}

bool Lv2UiHost::widgetIsInParent() const
{
    Window root = 0, parentOfWidget = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (impl->widget == nullptr ||
        XQueryTree (impl->display, Window (reinterpret_cast<std::uintptr_t> (impl->widget)), &root,
                    &parentOfWidget, &children, &count) == 0)
        return false;
    // XQueryTree allocates the child list, which the caller must free.
    if (children != nullptr)
        XFree (children);
    return parentOfWidget == impl->parent;
}

bool Lv2UiHost::widgetIsViewable() const
{
    XWindowAttributes attributes{};
    return impl->widget != nullptr &&
           XGetWindowAttributes (impl->display, Window (reinterpret_cast<std::uintptr_t> (impl->widget)),
                                 &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

int Lv2UiHost::windowsInParent() const
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Syncing first means windows the UI's cleanup destroyed are gone before counting; only direct
    // children count, and -1 means the query failed.
    XSync (impl->display, False);
    if (XQueryTree (impl->display, impl->parent, &root, &parentOfParent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree (children);
    return int (count);
}

void Lv2UiHost::close()
{
    if (impl->handle != nullptr)
    {
        // The cleanup code lives in the loaded library, so it runs before dlclose; clearing handle
        // and widget makes a second close and later queries see no UI.
        impl->descriptor->cleanup (impl->handle);
        impl->handle = nullptr;
        impl->widget = nullptr;
        XSync (impl->display, False);
    }
    if (impl->library != nullptr)
    {
        dlclose (impl->library);
        impl->library = nullptr;
    }
}

} // namespace Zarv::Testing
