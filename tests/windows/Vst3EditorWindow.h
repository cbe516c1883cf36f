// A top-level window of the test host that shows a plug-in's editor view, and what is seen of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Steinberg
{
class IPlugView;
}

namespace Zarv::Testing
{
// Pixels of the screen, 3 bytes (red, green, blue) each, rows from the top.
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool savePpm (const std::string& path) const;
    // False also where the area does not lie inside both pictures.
    bool differsIn (const Screenshot& other, int x, int y, int areaWidth, int areaHeight) const;
};

class Vst3EditorWindow
{
public:
    // Takes over a view the controller created and attaches it to a new window at the top left
    // of the screen, sized to the view; error() is empty when all of that worked.
    explicit Vst3EditorWindow (Steinberg::IPlugView* view);
    // Removes the view, releases it and destroys the window.
    ~Vst3EditorWindow();

    Vst3EditorWindow (const Vst3EditorWindow&) = delete;
    Vst3EditorWindow& operator= (const Vst3EditorWindow&) = delete;

    const std::string& error() const { return failure; }
    bool supportsWindowHandles() const { return platformSupported; }

    // The view's size as the view and the window last agreed on it.
    int width() const;
    int height() const;

    // Asks the view what it allows near width x height and gives the window and the view that size.
    bool resize (int newWidth, int newHeight);

    // What the screen shows where the view is.
    Screenshot screenshot() const;

    // Dispatches this thread's window messages for the given time, as a host's message loop does.
    static void pumpMessages (int milliseconds);
    // This process's windows: the top-level ones and all their children.
    static int countWindows();

private:
    struct Frame;
    std::unique_ptr<Frame> frame;
    std::string failure;
    bool platformSupported = false;
};
} // namespace Zarv::Testing
