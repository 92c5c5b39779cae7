#pragma once
// The settings file: eleven sections of one key each, read at start-up and written at close.
// It is named after the executable with ".ini" and lies beside it; where that folder cannot be
// written, the same file lives in the per-user configuration folder instead.
#include <string>

#include "app/PasswordVault.h"
#include "util/Settings.h"
#include "util/SettingsLocation.h"

namespace quorvel {

class SettingsFile {
public:
    // `path` empty: DefaultLocation(). `keyFile` empty: the vault's default key file.
    explicit SettingsFile(std::string path = {}, std::string keyFile = {});
    SettingsFile(SettingsLocation location, std::string keyFile);

    // The file named after the executable, where SettingsLocationOf puts it.
    static SettingsLocation DefaultLocation();
    static std::string DefaultPath() { return DefaultLocation().file; }
    const std::string& path() const { return location_.file; }

    // Missing file, section or key: that value's default, without a message. A password that
    // cannot be unprotected is not set either; `passwordLost` then tells so.
    CurrentSettings load(bool* passwordLost = nullptr) const;
    // Throws Error "Unable to write to <path>"; the file is then left as it was.
    void save(const CurrentSettings& settings) const;

private:
    const std::string& readPath() const;

    SettingsLocation location_;
    PasswordVault vault_;
};

}  // namespace quorvel
