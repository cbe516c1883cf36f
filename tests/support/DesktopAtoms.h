// The X atoms a desktop creates on every real display, for programs that open windows on a bare one.
#pragma once

#include <X11/Xlib.h>

namespace ZarvTest
{

// A window manager and toolkits intern these on a real desktop; a bare virtual display lacks them,
// and the framework's windows set properties named by them (failing with BadAtom otherwise).
inline void internDesktopAtoms (Display* display)
{
    const char* names[]{"WM_PROTOCOLS",
                        "WM_TAKE_FOCUS",
                        "WM_DELETE_WINDOW",
                        "WM_CHANGE_STATE",
                        "WM_STATE",
                        "_NET_WM_PING",
                        "_NET_WM_WINDOW_TYPE",
                        "_NET_WM_WINDOW_TYPE_NORMAL",
                        "_NET_WM_WINDOW_TYPE_COMBO",
                        "_NET_WM_STATE",
                        "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_STATE_FULLSCREEN",
                        "_NET_WM_ALLOWED_ACTIONS",
                        "_NET_FRAME_EXTENTS",
                        "_NET_WORKAREA",
                        "_MOTIF_WM_HINTS"};
    for (const char* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
}

} // namespace ZarvTest
