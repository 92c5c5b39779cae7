#include "app/win32/Win32Shell.h"

#include <exception>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/win32/OwnedEvent.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {

namespace {

// The memo of each log pane, in LogPane order.
constexpr std::array<const char*, 3> kLogMemos{"Memo1", "Memo2", "Memo3"};

}  // namespace

Win32Shell::Win32Shell(MainWindow& window) : window_(window) {
    for (std::size_t pane = 0; pane < kLogMemos.size(); ++pane) logs_[pane] = &addView<LogView>(kLogMemos[pane], calls_);
    window_.onCommand([this](HWND control, UINT code) {
        if (View* v = viewOf(control)) v->command(code);
    });
    window_.onNotice([this](NMHDR* notice) -> LRESULT {
        View* v = viewOf(notice->hwndFrom);
        return v ? v->notice(notice) : 0;
    });
}

Win32Shell::~Win32Shell() {
    // Nothing the window reports reaches the views any more, and no call waiting runs.
    window_.onCommand(nullptr);
    window_.onNotice(nullptr);
    window_.onClose(nullptr);
    window_.onClick(nullptr);
    calls_.close();
}

HWND Win32Shell::control(std::string_view component) const {
    HWND hwnd = window_.control(component);
    if (!hwnd) throw std::logic_error("the window has no control " + std::string(component));
    return hwnd;
}

void Win32Shell::onClose(std::function<bool()> mayClose) {
    if (!mayClose) {
        window_.onClose(nullptr);
        return;
    }
    window_.onClose([this, mayClose = std::move(mayClose)] {
        if (mayClose()) closeAccepted();
    });
}

View* Win32Shell::view(std::string_view component) const { return viewOf(window_.control(component)); }

View* Win32Shell::viewOf(HWND hwnd) const {
    const auto found = views_.find(hwnd);
    return found == views_.end() ? nullptr : found->second.get();
}

// The window goes out of sight at once; while an operation's work still runs, it is destroyed
// (and the program ends) once that work has returned.
void Win32Shell::closeAccepted() {
    ShowWindow(window_.handle(), SW_HIDE);
    if (workDepth_ > 0) {
        closeWhenIdle_ = true;
    } else {
        finishClose();
    }
}

void Win32Shell::finishClose() {
    closeWhenIdle_ = false;
    calls_.close();
    window_.close();
}

void Win32Shell::present(MessageKind kind, const std::string& text) {
    if (!onWindowThread()) {
        callAndWait([&] { present(kind, text); });
        return;
    }
    catchUp();
    if (presenter_) {
        presenter_(kind, text);
        return;
    }
    const std::wstring title = win::Widen(TextOf(window_.handle()));
    MessageBoxW(window_.handle(), win::Widen(text).c_str(), title.c_str(),
                MB_OK | (kind == MessageKind::Error ? MB_ICONERROR : 0));
}

void Win32Shell::catchUp() {
    for (const auto& [hwnd, view] : views_) view->catchUp();
}

// A control is enabled when neither it nor its page has been turned off.
bool Win32Shell::enabled(std::string_view component) const {
    HWND hwnd = window_.control(component);
    if (!hwnd) return false;
    for (; hwnd && hwnd != window_.handle(); hwnd = GetParent(hwnd)) {
        if (off_.count(hwnd)) return false;
    }
    return true;
}

// A page turned off greys every control on it, as the controls themselves show it; each comes
// back as it was once its page is on again.
void Win32Shell::setEnabled(std::string_view component, bool on) {
    HWND hwnd = window_.control(component);
    if (!hwnd) return;
    if (on) {
        off_.erase(hwnd);
    } else {
        off_.insert(hwnd);
    }
    showEnabled(hwnd);
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) showEnabled(child);
}

void Win32Shell::showEnabled(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    const bool on = !off_.count(hwnd) && (parent == window_.handle() || !off_.count(parent));
    EnableWindow(hwnd, on);
}

void Win32Shell::runWithEvents(const std::function<void()>& work) {
    if (!onWindowThread()) {
        work();
        return;
    }
    ++workDepth_;
    std::exception_ptr failure;
    bool endRan = false;
    OwnedEvent workEnded;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Behind every call the work handed over before it.
        calls_.post([&endRan] { endRan = true; });
        workEnded.set();
    });
    // The window goes on painting and handling clicks and calls until the work's end has run (or
    // the calls are closed, when the end never will); a quit on the way is passed on afterwards.
    bool quit = false;
    WPARAM quitCode = 0;
    while (!endRan) {
        const HANDLE ended = workEnded.handle();
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &ended, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0 && calls_.closed()) break;
        MSG message;
        while (!endRan && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
                continue;
            }
            window_.dispatch(message);
        }
    }
    worker.join();
    --workDepth_;
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (workDepth_ == 0 && closeWhenIdle_) post([this] { finishClose(); });
    if (failure) std::rethrow_exception(failure);
}

void Win32Shell::callAndWait(const std::function<void()>& call) {
    if (onWindowThread()) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    // The call alone holds the promise: freed unrun, it breaks the promise.
    calls_.post([&call, done = std::move(done)] {
        try {
            call();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    try {
        ran.get();
    } catch (const std::future_error& e) {
        // The window has gone and the call was freed unrun: there is nobody left to ask.
        if (e.code() != std::future_errc::broken_promise) throw;
    }
}

}  // namespace quorvel::win32
