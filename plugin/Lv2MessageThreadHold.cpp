#include "Lv2MessageThreadHold.h"

// The framework's LV2 message thread type names the X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace Zarv
{
// In the order the client's own instance holds the framework and the thread, so that they go in
// its order: the thread is let go first, then stopped if this was its last user, and then the
// framework is shut down if this was its last user.
struct Lv2MessageThreadHold::Parts
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    juce::MessageManager::Lock held;
};

Lv2MessageThreadHold::Lv2MessageThreadHold()
    : parts (std::make_unique<Parts>())
{
    // Entered once the thread runs our message, after the callback under way. If the message cannot
    // be posted, no message can be, and no callback will run.
    if (parts->messageThread->isRunning())
        parts->held.enter();
}

// The lock lets the thread go as it ends, before the thread and the framework are let go.
Lv2MessageThreadHold::~Lv2MessageThreadHold() = default;

} // namespace Zarv
