#pragma once
// A manual-reset event that a worker sets once and the window's thread waits for among its
// messages; closed when it goes away.
#include <windows.h>

#include <stdexcept>

namespace quorvel::win32 {

class OwnedEvent {
public:
    OwnedEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!event_) throw std::runtime_error("no event could be made");
    }
    ~OwnedEvent() { CloseHandle(event_); }
    OwnedEvent(const OwnedEvent&) = delete;
    OwnedEvent& operator=(const OwnedEvent&) = delete;

    void set() { SetEvent(event_); }
    HANDLE handle() const { return event_; }

private:
    HANDLE event_;
};

}  // namespace quorvel::win32
