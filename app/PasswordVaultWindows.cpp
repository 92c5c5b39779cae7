// Passwords sealed with the platform's user-bound data protection: only the same user on the
// same machine can open them, with no key file of ours.
#include <windows.h>
#include <dpapi.h>

#include <memory>

#include "app/PasswordVault.h"
#include "util/Errors.h"
#include "util/Paths.h"
#include "util/SettingsLocation.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

namespace {

// A blob the data protection calls allocated for us.
struct LocalFreeBlob {
    void operator()(BYTE* data) const { LocalFree(data); }
};
using OwnedBlob = std::unique_ptr<BYTE, LocalFreeBlob>;

// The label the platform keeps with each sealed password.
constexpr wchar_t kDescription[] = L"quorvel password";

}  // namespace

bool MakePrivateFolder(const std::string& folder) {
    // Folders under the user's profile inherit an access list for that user alone.
    if (DirectoryExists(folder)) return true;
    const auto separator = folder.find_last_of("\\/");
    if (separator != std::string::npos && separator > 0 && folder[separator - 1] != ':' &&
        !MakePrivateFolder(folder.substr(0, separator)))
        return false;
    const std::wstring wide = win::Widen(folder);
    return CreateDirectoryW(wide.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

PasswordVault::PasswordVault(std::string keyFile) : keyFile_(std::move(keyFile)) {}

std::vector<unsigned char> PasswordVault::seal(const std::string& password) const {
    DATA_BLOB in{static_cast<DWORD>(password.size()), reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw Error("Unable to write to " + (keyFile_.empty() ? UserConfigFolder() : keyFile_));
    const OwnedBlob owned(out.pbData);
    return {out.pbData, out.pbData + out.cbData};
}

std::optional<std::string> PasswordVault::unseal(const std::vector<unsigned char>& sealed) const {
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const OwnedBlob owned(out.pbData);
    return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
}

}  // namespace quorvel
