#pragma once
// What a core operation needs from whoever drives it (the window or the CLI): somewhere to
// show its messages, a way to run blocking work, and whether to stop.
#include <functional>
#include <string>

namespace quorvel {

enum class Notice {
    Info,   // a completion or information message ("All files have been listed !")
    Guard,  // a guard or user error after which the operation stops
};

class Frontend {
public:
    virtual ~Frontend() = default;

    // A plain message box with a fixed text; returns once it has been dismissed.
    virtual void showMessage(Notice kind, const std::string& text) = 0;

    // Runs `work` and returns when it has finished, rethrowing what it threw. The window runs it
    // off its own thread and keeps painting meanwhile; the CLI simply calls it.
    virtual void runBlocking(const std::function<void()>& work) { work(); }

    // True once the window has been closed (or a termination signal came) while an operation
    // runs: a long operation then ends at its next step, quietly, so that the program can end.
    // Asked from blocking work too.
    virtual bool stopping() const { return false; }
};

}  // namespace quorvel
