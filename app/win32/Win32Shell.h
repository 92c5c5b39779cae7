#pragma once
// The Win32 window's side of the window's logic: message boxes, controls turned on and off by
// component name, the wait cursor, work off the window's thread while the window goes on
// painting, calls handed to the window's thread, the logs, and the views of every model.
#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/logic/WindowShell.h"
#include "app/win32/PostedCalls.h"
#include "app/win32/Win32Views.h"
#include "app/win32/Win32Window.h"

namespace quorvel::win32 {

class Win32Shell : public WindowShell {
public:
    // On the window's thread; the window outlives the shell, the shell outlives the logic.
    explicit Win32Shell(MainWindow& window);
    ~Win32Shell() override;
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;

    // A view of the control of that component name, made from `args` after the control.
    template <class V, class... Args>
    V& addView(std::string_view component, Args&&... args) {
        auto view = std::make_unique<V>(control(component), std::forward<Args>(args)...);
        V& made = *view;
        views_[made.handle()] = std::move(view);
        return made;
    }
    PostedCalls& calls() { return calls_; }
    // Closing the window asks `mayClose` (the close sequence); when it agrees, the window hides
    // and goes once no work of an operation runs any more.
    void onClose(std::function<bool()> mayClose);

    // Shows a message in place of the message box (tests answer for the user).
    using Presenter = std::function<void(MessageKind kind, const std::string& text)>;
    void setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
    // The view of that component name; null for a control that shows no model.
    View* view(std::string_view component) const;

    void present(MessageKind kind, const std::string& text) override;
    void catchUp() override;
    bool enabled(std::string_view component) const override;
    void setEnabled(std::string_view component, bool on) override;
    void setWaitCursor(bool on) override { window_.setWaitCursor(on); }
    bool onWindowThread() const override { return calls_.onOwnThread(); }
    void runWithEvents(const std::function<void()>& work) override;
    void post(std::function<void()> call) override { calls_.post(std::move(call)); }
    void callAndWait(const std::function<void()>& call) override;
    LogSink& log(LogPane pane) override { return *logs_.at(static_cast<std::size_t>(pane)); }
    int logLines(LogPane pane) const override { return logs_.at(static_cast<std::size_t>(pane))->lines(); }

private:
    View* viewOf(HWND hwnd) const;
    void showEnabled(HWND hwnd);
    HWND control(std::string_view component) const;
    // The user closed the window and the close sequence let it go.
    void closeAccepted();
    void finishClose();

    MainWindow& window_;
    PostedCalls calls_;
    std::map<HWND, std::unique_ptr<View>> views_;
    std::array<LogView*, 3> logs_{};  // by LogPane
    std::set<HWND> off_;  // controls and pages turned off by name
    Presenter presenter_;
    int workDepth_ = 0;
    bool closeWhenIdle_ = false;
};

}  // namespace quorvel::win32
