#pragma once
// Passwords in the settings file are kept in a form bound to the user. On POSIX: AES-256-GCM with
// a random key that lives in the user's private configuration folder, readable by the user alone;
// a protected value reads "qvp1:" followed by base64 of nonce, ciphertext and tag. On Windows: the
// platform's user-bound data protection; a protected value reads "qvw1:" followed by base64 of
// the protected blob.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Creates `folder` and its missing parents; the folders it creates are for the user alone.
bool MakePrivateFolder(const std::string& folder);

class PasswordVault {
public:
    static constexpr std::string_view kPosixMarker = "qvp1:";
    static constexpr std::string_view kWindowsMarker = "qvw1:";
#ifdef _WIN32
    static constexpr std::string_view kMarker = kWindowsMarker;
#else
    static constexpr std::string_view kMarker = kPosixMarker;
#endif

    // `keyFile` empty: UserConfigFolder() + "/password.key". Windows keeps no key file: the
    // platform holds the user's key.
    explicit PasswordVault(std::string keyFile = {});
    const std::string& keyFile() const { return keyFile_; }

    // The protected form; on POSIX makes the key on first use (folder 0700, file 0600).
    // Throws Error "Unable to write to <key file>" when no key can be had.
    std::string protect(const std::string& password) const;
    // The password of a protected value, or a value without a marker as it stands (written by
    // hand). Nothing for a protected value that this user cannot open (saved by another user, on
    // another machine or platform, or damaged): it is no password at all.
    std::optional<std::string> reveal(const std::string& stored) const;

private:
    // The platform's half: the password sealed into bytes only this user can open, and back.
    std::vector<unsigned char> seal(const std::string& password) const;
    std::optional<std::string> unseal(const std::vector<unsigned char>& sealed) const;

    std::string keyFile_;
};

}  // namespace quorvel
