#pragma once
// What the window's logic needs from a toolkit: message boxes, controls turned on and off by
// component name, the wait cursor, the logs, work off the window's thread while the window goes
// on painting, and calls handed over to the window's thread. The Qt window and the Win32 window
// each provide one; everything else the window does lives in WindowLogic.
#include <functional>
#include <string>
#include <string_view>

#include "util/LogSink.h"

namespace quorvel {

enum class MessageKind { Info, Guard, Error };
enum class LogPane { Upload, Server, Client };  // Memo1, Memo2, Memo3

class WindowShell {
public:
    virtual ~WindowShell() = default;

    // Shows one message box (Error: the application's error box) and returns once it has been
    // dismissed. On the window's thread only.
    virtual void present(MessageKind kind, const std::string& text) = 0;
    // Every view catches up with the window's state. On the window's thread only.
    virtual void catchUp() = 0;
    // A control or page by component name ("Button2", "TabSheet1").
    virtual bool enabled(std::string_view component) const = 0;
    virtual void setEnabled(std::string_view component, bool on) = 0;
    virtual void setWaitCursor(bool on) = 0;
    virtual bool onWindowThread() const = 0;
    // Runs `work` on a thread of its own while the window goes on handling its events (painting,
    // posted calls, clicks), and returns once the work has ended and every call it posted has
    // run; rethrows what the work threw.
    virtual void runWithEvents(const std::function<void()>& work) = 0;
    // Runs `call` on the window's thread after the calls posted before it. From any thread.
    virtual void post(std::function<void()> call) = 0;
    // Runs `call` on the window's thread and returns when it has run; from the work of
    // runWithEvents, which the window's thread is waiting for.
    virtual void callAndWait(const std::function<void()>& call) = 0;
    // The log pane's sink, which takes lines from any thread, in order.
    virtual LogSink& log(LogPane pane) = 0;
    // Lines in the pane now. On the window's thread only.
    virtual int logLines(LogPane pane) const = 0;
};

}  // namespace quorvel
