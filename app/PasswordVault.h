#pragma once
// Passwords in the settings file are kept in a form bound to the user: AES-256-GCM with a
// random key that lives in the user's private configuration folder, readable by the user alone.
// A protected value reads "qvp1:" followed by base64 of nonce, ciphertext and tag.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Creates `folder` and its missing parents; the folders it creates are for the user alone.
bool MakePrivateFolder(const std::string& folder);

class PasswordVault {
public:
    static constexpr std::string_view kMarker = "qvp1:";

    // `keyFile` empty: UserConfigFolder() + "/password.key".
    explicit PasswordVault(std::string keyFile = {});
    const std::string& keyFile() const { return keyFile_; }

    // The protected form; makes the key on first use (folder 0700, file 0600).
    // Throws Error "Unable to write to <key file>" when no key can be had.
    std::string protect(const std::string& password) const;
    // The password of a protected value, or a value without the marker as it stands (written
    // by hand). Nothing for a protected value that this user's key cannot open (saved by
    // another user or on another machine, or damaged): it is no password at all.
    std::optional<std::string> reveal(const std::string& stored) const;

private:
    std::string keyFile_;
};

}  // namespace quorvel
