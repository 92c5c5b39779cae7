#pragma once
// UTF-8 texts of the program to the UTF-16 of the Windows calls and back, and owned handles.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace quorvel::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A handle from CreateFileW, closed when it goes away.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (*this) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
    HANDLE handle_;
};

// Opens an existing file or folder for reading its contents or only its information; readers and
// writers elsewhere are never locked out.
HANDLE OpenExisting(const std::string& path, DWORD access);

// 100-ns units since 1601, as the program keeps file times.
inline unsigned long long Ticks(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace quorvel::win
