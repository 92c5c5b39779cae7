#pragma once
// Windows: a file held open without sharing, which nobody else can open while it is held; it
// stands in where POSIX tests use a FIFO that cannot be read.
#ifdef _WIN32
#include <windows.h>

#include <filesystem>

namespace quorvel::test {

class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() {
        if (held()) CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace quorvel::test
#endif
