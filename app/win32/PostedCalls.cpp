#include "app/win32/PostedCalls.h"

#include <stdexcept>

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClass[] = L"QuorvelPostedCalls";
constexpr UINT kWake = WM_APP + 1;

}  // namespace

PostedCalls::PostedCalls() : thread_(GetCurrentThreadId()) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = &PostedCalls::Proc;
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);  // fails harmlessly when registered before
    wake_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!wake_) throw std::runtime_error("the window's call queue could not be made");
    SetWindowLongPtrW(wake_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PostedCalls::~PostedCalls() {
    close();
    SetWindowLongPtrW(wake_, GWLP_USERDATA, 0);
    DestroyWindow(wake_);
}

bool PostedCalls::post(std::function<void()> call) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        lock.unlock();
        call = nullptr;  // freed outside the lock: what it holds may post again
        return false;
    }
    waiting_.push_back(std::move(call));
    // One wake-up message at a time, however many calls wait behind it.
    if (!wakePending_) {
        wakePending_ = true;
        PostMessageW(wake_, kWake, 0, 0);
    }
    return true;
}

// One call per wake-up message, the next one woken before this one runs: a call that opens a
// message box or waits for work in a loop of its own leaves the calls behind it runnable there.
void PostedCalls::runNext() {
    std::function<void()> call;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty() || closed_) {
            wakePending_ = false;
            return;
        }
        call = std::move(waiting_.front());
        waiting_.pop_front();
        if (!waiting_.empty()) {
            PostMessageW(wake_, kWake, 0, 0);
        } else {
            wakePending_ = false;
        }
    }
    call();
}

void PostedCalls::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(waiting_);
    }
}

LRESULT CALLBACK PostedCalls::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kWake) {
        if (auto* self = reinterpret_cast<PostedCalls*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->runNext();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quorvel::win32
