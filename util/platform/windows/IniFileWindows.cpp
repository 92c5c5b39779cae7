#include <windows.h>

#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

IniFile IniFile::Load(const std::string& path) {
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    if (!file) return IniFile();
    std::string text;
    char buffer[16 * 1024];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return IniFile(text);
}

namespace {

// A temporary file beside the settings file, removed unless it was moved into place.
class TempFile {
public:
    explicit TempFile(const std::string& path) : path_(win::Widen(path + ".tmp")) {
        // Hidden, as a leading dot hides nothing here; a leftover of an earlier failure is replaced.
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    }
    ~TempFile() {
        close();
        if (!kept_) DeleteFileW(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool write(std::string_view data) {
        while (!data.empty()) {
            DWORD n = 0;
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
            if (!WriteFile(handle_, data.data(), piece, &n, nullptr) || n == 0) return false;
            data.remove_prefix(n);
        }
        return FlushFileBuffers(handle_) != 0;
    }
    bool close() {
        const bool closed = handle_ == INVALID_HANDLE_VALUE || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }
    // Moves the file over `target`, replacing it (a plain rename fails on an existing file here).
    bool replace(const std::string& target) {
        const std::wstring wideTarget = win::Widen(target);
        const DWORD old = GetFileAttributesW(wideTarget.c_str());
        if (!MoveFileExW(path_.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        kept_ = true;
        const DWORD attributes = old == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : old;
        SetFileAttributesW(wideTarget.c_str(), attributes);
        return true;
    }

private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

}  // namespace

void IniFile::save(const std::string& path) const {
    const Error failure("Unable to write to " + path);
    // A read-only settings file stays as it is, as writing it in place would fail.
    const DWORD old = GetFileAttributesW(win::Widen(path).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) throw failure;
    TempFile temp(path);
    if (!temp.ok() || !temp.write(text()) || !temp.close() || !temp.replace(path)) throw failure;
}

}  // namespace quorvel
