#pragma once
// What a core operation needs from whoever drives it: the window or the CLI.
// Core operations run on the caller's thread, in the order the user sees; blocking work
// (hashing, packing, network, extraction) goes through runBlocking so the window keeps painting.
#include <functional>
#include <string>

namespace quorvel {

enum class Notice {
    Info,   // a completion or information message ("All files have been listed !")
    Guard,  // a guard or user error after which the operation stops
};

enum class BusyOperation { AddonScan, PackAndCopy };

class Frontend {
public:
    virtual ~Frontend() = default;

    // A plain message box with a fixed text; returns once it has been dismissed.
    virtual void showMessage(Notice kind, const std::string& text) = 0;

    // Lets pending window messages run, so that views show the models' current state.
    virtual void pump() {}

    // Runs `work` off the caller's thread and returns when it has finished, rethrowing what it
    // threw. The window keeps repainting meanwhile; the CLI simply calls it.
    virtual void runBlocking(const std::function<void()>& work) { work(); }

    // True once the window has been closed while an operation runs: a long operation then ends
    // at its next step, quietly, so that the program can end.
    virtual bool stopping() const { return false; }

    // Busy mode, in the steps each operation takes: the hourglass cursor, then the
    // operation's buttons and the three work pages.
    virtual void busyCursor(bool /*on*/) {}
    virtual void busyControls(BusyOperation, bool /*disabled*/) {}
};

}  // namespace quorvel
