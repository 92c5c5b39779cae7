/*
 * Sets the creation, access and modification times of a file or folder through a handle opened for
 * attribute access. The constructor opens the handle, operator bool tells whether it can be used,
 * and set and modified both go through it. A read-only file, though not a read-only folder, is
 * given an invalid handle.
 */
#include <windows.h>

#include "util/EntryTimes.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

struct EntryTimesWriter::Native {
    explicit Native(HANDLE h) : handle(h) {}
    win::Handle handle;
};

EntryTimesWriter::EntryTimesWriter(const std::string& path)
    // Write access to the attributes, which the system refuses for a read-only file but not for
    // a folder (opened with backup semantics).
    : native_(std::make_unique<Native>(win::OpenExisting(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES))) {
    // Checked after opening; for a read-only file the open handle is dropped and replaced by an
    // invalid one, so operator bool gives false and set fails.
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        native_ = std::make_unique<Native>(INVALID_HANDLE_VALUE);
}

EntryTimesWriter::~EntryTimesWriter() = default;

EntryTimesWriter::operator bool() const { return static_cast<bool>(native_->handle); }

// The creation time can be set on this platform.
bool EntryTimesWriter::CanSetCreation() { return true; }

bool EntryTimesWriter::set(const FileTime* created, const FileTime* accessed, const FileTime* modified) {
    // Splits the tick count into low and high 32-bit halves; a null pointer becomes nullptr for
    // SetFileTime, which leaves that time as it is.
    auto filetime = [](const FileTime* t) { return t ? FILETIME{static_cast<DWORD>(*t), static_cast<DWORD>(*t >> 32)} : FILETIME{}; };
    const FILETIME c = filetime(created), a = filetime(accessed), m = filetime(modified);
    return SetFileTime(native_->handle.get(), created ? &c : nullptr, accessed ? &a : nullptr, modified ? &m : nullptr);
}

std::optional<FileTime> EntryTimesWriter::modified() const {
    FILETIME written{};
    // Gives nullopt when the handle is invalid or the query fails.
    if (!GetFileTime(native_->handle.get(), nullptr, nullptr, &written)) return std::nullopt;
    return win::Ticks(written);
}

}  // namespace quorvel
