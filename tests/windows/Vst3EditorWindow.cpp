/*
 * Shows a VST3 editor view in a plain Win32 top-level window and reads back what the screen shows
 * of it. The constructor registers a window class, creates and sizes the window, gives the view a
 * Frame as its IPlugFrame and attaches it; the Frame keeps the view and the window and tears both
 * down in its destructor. A size change takes the same path whether the view asks for it
 * (resizeView) or the test does (resize): store the size, resize the client area, then tell the
 * view through onSize.
 */
#include "Vst3EditorWindow.h"

#include "Vst3HostObject.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace Zarv::Testing
{
namespace
{
using namespace Steinberg;

constexpr wchar_t kWindowClass[] = L"ZarvTestHostWindow";
// What the window starts at when the view cannot say its size before it is attached.
constexpr int kFallbackWidth = 800, kFallbackHeight = 600;

// The static local runs the registration on the first call and remembers its result, so later
// windows reuse the class and a failed registration is reported on every later call too.
bool registerWindowClass()
{
    static const bool registered = []
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.hCursor = LoadCursorW (nullptr, reinterpret_cast<LPCWSTR> (IDC_ARROW));
        windowClass.hbrBackground = static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH));
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW (&windowClass) != 0;
    }();
    return registered;
}

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Makes the client area, not the outer frame, width x height: AdjustWindowRectEx grows the
// rectangle by kStyle's caption and borders before SetWindowPos applies it, leaving position and
// stacking order as they were.
void setClientSize (HWND window, int width, int height)
{
    RECT bounds{0, 0, width, height};
    AdjustWindowRectEx (&bounds, kStyle, FALSE, 0);
    SetWindowPos (window, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK countChild (HWND, LPARAM count)
{
    ++*reinterpret_cast<int*> (count);
    return TRUE;
}

// Counts each top-level window of this process and, through EnumChildWindows, all of its
// descendants; returning TRUE keeps the enumeration going.
BOOL CALLBACK countOwnTopLevel (HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId (window, &process);
    if (process == GetCurrentProcessId())
    {
        ++*reinterpret_cast<int*> (count);
        EnumChildWindows (window, countChild, count);
    }
    return TRUE;
}
} // namespace

// The window and the host's side of the view: the view asks it for new sizes.
struct Vst3EditorWindow::Frame final : HostObject<IPlugFrame>
{
    IPlugView* view = nullptr;
    HWND window = nullptr;
    ViewRect size{0, 0, kFallbackWidth, kFallbackHeight};
    // Set once attached() succeeded, so the destructor calls removed() only on a view that was
    // attached.
    bool attached = false;

    // Takes requests from the view this frame holds and no other; the window is resized before
    // onSize, so the view already finds its new client area, and the view's answer is passed back.
    tresult PLUGIN_API resizeView (IPlugView* from, ViewRect* newSize) override
    {
        if (from != view || newSize == nullptr)
            return kInvalidArgument;
        size = *newSize;
        setClientSize (window, size.getWidth(), size.getHeight());
        return view->onSize (&size);
    }

    // Tears down in the order the view needs: removed() while its parent window still exists, then
    // the frame cleared so the view cannot call back into it, the reference released, and the
    // window destroyed last.
    ~Frame()
    {
        if (view != nullptr)
        {
            if (attached)
                view->removed();
            view->setFrame (nullptr);
            view->release();
        }
        if (window != nullptr)
            DestroyWindow (window);
    }
};

// Each failing step records a message and returns; since the Frame already holds the view, its
// destructor still releases the view on those paths.
Vst3EditorWindow::Vst3EditorWindow (IPlugView* view)
    : frame (std::make_unique<Frame>())
{
    frame->view = view;
    if (view == nullptr)
    {
        failure = "the controller created no editor view";
        return;
    }
    platformSupported = view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue;
    if (!platformSupported)
    {
        failure = "the view does not support window handles (HWND)";
        return;
    }
    if (!registerWindowClass())
    {
        failure = "cannot register the host's window class";
        return;
    }

    ViewRect size;
    if (view->getSize (&size) == kResultTrue && size.getWidth() > 0 && size.getHeight() > 0)
        frame->size = size;
    frame->window = CreateWindowExW (0, kWindowClass, L"Zarv test host", kStyle, 0, 0, kFallbackWidth,
                                     kFallbackHeight, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (frame->window == nullptr)
    {
        failure = "cannot create the host's window";
        return;
    }
    setClientSize (frame->window, frame->size.getWidth(), frame->size.getHeight());
    ShowWindow (frame->window, SW_SHOWNORMAL);
    UpdateWindow (frame->window);

    // The frame is set before attaching, so the view may already call resizeView while it
    // attaches.
    view->setFrame (frame.get());
    if (view->attached (frame->window, kPlatformTypeHWND) != kResultOk)
    {
        failure = "the view refused to attach to the host's window";
        return;
    }
    frame->attached = true;
    // A view may settle on its size only once it is attached.
    if (view->getSize (&size) == kResultTrue && size.getWidth() > 0 && size.getHeight() > 0 &&
        (size.getWidth() != frame->size.getWidth() || size.getHeight() != frame->size.getHeight()))
    {
        frame->size = size;
        setClientSize (frame->window, size.getWidth(), size.getHeight());
        view->onSize (&frame->size);
    }
}

// Defined here, where Frame is a complete type, so unique_ptr can delete it; the Frame's
// destructor does the teardown.
Vst3EditorWindow::~Vst3EditorWindow() = default;

int Vst3EditorWindow::width() const
{
    return frame->size.getWidth();
}

int Vst3EditorWindow::height() const
{
    return frame->size.getHeight();
}

// Refuses when the view is not attached or not resizable. checkSizeConstraint may change the
// rectangle it is given, and the size stored and applied is the one it returns, so width() can
// differ from newWidth.
bool Vst3EditorWindow::resize (int newWidth, int newHeight)
{
    if (!frame->attached || frame->view->canResize() != kResultTrue)
        return false;
    ViewRect size{0, 0, newWidth, newHeight};
    if (frame->view->checkSizeConstraint (&size) != kResultTrue)
        return false;
    frame->size = size;
    setClientSize (frame->window, size.getWidth(), size.getHeight());
    return frame->view->onSize (&frame->size) == kResultTrue;
}

// Copies from the screen, so whatever covers the window at that moment is captured too; the
// Screenshot stays empty when there is no window, no client rectangle, or the bitmap or the copy
// fails.
Screenshot Vst3EditorWindow::screenshot() const
{
    Screenshot shot;
    RECT client{};
    if (frame->window == nullptr || !GetClientRect (frame->window, &client))
        return shot;
    POINT origin{0, 0};
    ClientToScreen (frame->window, &origin);
    const int width = client.right, height = client.bottom;

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // rows from the top
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    const auto screen = GetDC (nullptr);
    const auto memory = CreateCompatibleDC (screen);
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection (screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr)
    {
        const auto previous = SelectObject (memory, bitmap);
        if (BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY))
        {
            GdiFlush();
            shot.width = width;
            shot.height = height;
            // Four source bytes per pixel become three, and 32-bit rows carry no padding, so
            // pixels follow each other straight through; 1200 x 790 gives 2,844,000 bytes.
            shot.rgb.resize (static_cast<size_t> (width) * static_cast<size_t> (height) * 3);
            const auto* pixel = static_cast<const unsigned char*> (bits); // blue, green, red, unused
            for (size_t i = 0; i < shot.rgb.size(); i += 3, pixel += 4)
            {
                shot.rgb[i] = pixel[2];
                shot.rgb[i + 1] = pixel[1];
                shot.rgb[i + 2] = pixel[0];
            }
        }
        SelectObject (memory, previous);
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return shot;
}

// Dispatches everything queued for this thread, then waits for new input for at most 10 ms, and
// repeats until the deadline, so a 50 ms call makes about five rounds.
void Vst3EditorWindow::pumpMessages (int milliseconds)
{
    const auto end = GetTickCount64() + static_cast<ULONGLONG> (milliseconds);
    for (auto now = GetTickCount64(); now < end; now = GetTickCount64())
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        MsgWaitForMultipleObjects (0, nullptr, FALSE,
                                   static_cast<DWORD> (std::min<ULONGLONG> (end - now, 10)), QS_ALLINPUT);
    }
}

int Vst3EditorWindow::countWindows()
{
    int count = 0;
    EnumWindows (countOwnTopLevel, reinterpret_cast<LPARAM> (&count));
    return count;
}

// Writes a binary PPM, a text header with width, height and a maximum of 255 followed by the rgb
// bytes as stored; false when the file cannot be opened, fewer bytes were written or closing
// fails.
bool Screenshot::savePpm (const std::string& path) const
{
    auto* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf (file, "P6\n%d %d\n255\n", width, height);
    const auto written = std::fwrite (rgb.data(), 1, rgb.size(), file);
    return std::fclose (file) == 0 && written == rgb.size();
}

// Compares row by row, each picture indexed by its own width, so pictures of different widths are
// compared at the same position; x 684, y 33 in a 1200-wide picture starts at byte (33 * 1200 +
// 684) * 3 = 120852.
bool Screenshot::differsIn (const Screenshot& other, int x, int y, int areaWidth, int areaHeight) const
{
    const auto inside = [&] (const Screenshot& s)
    { return x >= 0 && y >= 0 && x + areaWidth <= s.width && y + areaHeight <= s.height; };
    if (!inside (*this) || !inside (other))
        return false;
    for (int row = y; row < y + areaHeight; ++row)
    {
        const auto offset = [&] (const Screenshot& s)
        { return (static_cast<size_t> (row) * static_cast<size_t> (s.width) + static_cast<size_t> (x)) * 3; };
        if (!std::equal (rgb.begin() + static_cast<std::ptrdiff_t> (offset (*this)),
                         rgb.begin() + static_cast<std::ptrdiff_t> (offset (*this) +
                                                                    static_cast<size_t> (areaWidth) * 3),
                         other.rgb.begin() + static_cast<std::ptrdiff_t> (offset (other))))
            return true;
    }
    return false;
}
} // namespace Zarv::Testing
