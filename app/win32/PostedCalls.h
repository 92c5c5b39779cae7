#pragma once
// Calls handed to the window's thread from any thread, run there in the order they were posted.
// A hidden message-only window wakes the thread; the calls wait in a queue of their own, so that
// those still waiting when the queue closes are freed without running.
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvel::win32 {

class PostedCalls {
public:
    // On the thread whose message loop is to run the calls.
    PostedCalls();
    ~PostedCalls();
    PostedCalls(const PostedCalls&) = delete;
    PostedCalls& operator=(const PostedCalls&) = delete;

    // False when the queue has closed: `call` is then freed at once, never run.
    bool post(std::function<void()> call);
    // No call runs after this; those waiting are freed.
    void close();
    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    bool onOwnThread() const { return GetCurrentThreadId() == thread_; }

private:
    void runNext();
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    DWORD thread_;
    HWND wake_ = nullptr;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    bool wakePending_ = false;
    bool closed_ = false;
};

}  // namespace quorvel::win32
