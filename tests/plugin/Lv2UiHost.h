// Shows a plug-in's LV2 X11 UI the way LV2 hosts do: in a window of the host's own, with
// instance-access to the running instance, and driven by idle calls.
#pragma once

#include "Lv2TestHost.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace Zarv::Testing
{
struct WindowSize
{
    int width = 0;
    int height = 0;
};

class Lv2UiHost
{
public:
    // Opens the X display named by DISPLAY and a top-level parent window of the given size.
    Lv2UiHost (Lv2TestHost& pluginHost, int parentWidth, int parentHeight);
    ~Lv2UiHost();

    Lv2UiHost (const Lv2UiHost&) = delete;
    Lv2UiHost& operator= (const Lv2UiHost&) = delete;

    bool hasDisplay() const;

    // Loads the UI binary's lv2ui_descriptor, finds the UI by URI and instantiates it inside the
    // parent window; false when any step fails.
    bool open (const std::string& binaryPath, const std::string& uiUri, const std::string& pluginUri);
    bool isOpen() const;

    // Calls the UI's idle interface `times` times, handling the display's events in between and
    // pausing `pauseMs` after each call; what the last call returned (non-zero: the UI has closed).
    int idle (int times, int pauseMs = 10);

    // Calls the UI's idle interface, as idle (1) does, until `done` holds, checking it before each
    // call; false when the deadline passed first or the UI closed.
    bool idleUntil (const std::function<bool()>& done, std::chrono::milliseconds deadline);

    // The size the UI last asked for through the host's ui:resize feature.
    WindowSize requestedSize() const;
    // Called on the UI's thread each time the UI asks the host for a size, before the host takes
    // it; empty for none.
    void onResizeRequest (std::function<void()> callback);
    // Gives the UI a scale factor through its options interface, as a host does when the desktop's
    // scale changes; false when the UI has no such interface or refuses it.
    bool setScaleFactor (float factor);
    // The size the host gives the UI through the UI's own ui:resize interface.
    bool resizeUi (int width, int height);
    // The current size of the UI's own window, as the X server has it.
    WindowSize widgetSize() const;
    // True when the UI's window is a child of the parent window.
    bool widgetIsInParent() const;
    // True when the UI's window is mapped and every window above it too, so that it can be clicked.
    bool widgetIsViewable() const;
    // The number of windows inside the parent window: the UI's own while it is shown.
    int windowsInParent() const;

    // A real pointer click (press and release of the first button, through the X server's test
    // extension) at this point of the UI's own window, with idle calls between the steps.
    bool clickAt (int x, int y);

    void close();

    struct Impl; // X display, windows, the loaded UI and its features

private:
    std::unique_ptr<Impl> impl;
};

} // namespace Zarv::Testing
