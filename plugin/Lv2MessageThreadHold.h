// Holds the framework's LV2 message thread between two callbacks while an instance is made or freed.
#pragma once

#include <memory>

namespace Zarv
{
// While one lives, no callback runs on the framework's LV2 message thread, so that an instance may
// be made or freed on any thread.
//
// The framework's LV2 client runs its messages on a thread of its own while no UI is open; that
// thread is held here, inside a message of ours. While a UI is open the client stops that thread
// and the host's UI thread runs the messages, only inside the host's calls of the UI: the one who
// makes a hold keeps those calls out meanwhile, and nothing waits here.
//
// A hold also keeps the framework and its message thread alive until it lets go. Freeing the last
// instance stops that thread and shuts the framework down, which must come after the thread is let
// go, never while it waits inside our message. Before the first instance there is no such thread:
// the hold starts it, and it runs nothing but our message until the hold lets go.
class Lv2MessageThreadHold
{
public:
    Lv2MessageThreadHold();
    ~Lv2MessageThreadHold();

    Lv2MessageThreadHold (const Lv2MessageThreadHold&) = delete;
    Lv2MessageThreadHold& operator= (const Lv2MessageThreadHold&) = delete;

private:
    struct Parts; // kept out of the header: the thread's type brings the X11 headers with it
    std::unique_ptr<Parts> parts;
};

} // namespace Zarv
