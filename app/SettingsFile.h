#pragma once
// The settings file: eleven sections of one key each, read at start-up and written at close.
// It is named after the executable with ".ini" and lies beside it; where that folder cannot be
// written, the same file lives in the per-user configuration folder instead.
#include <string>

#include "app/PasswordVault.h"
#include "util/Settings.h"

namespace quorvel {

class SettingsFile {
public:
    // `path` empty: DefaultPath(). `keyFile` empty: the vault's default key file.
    explicit SettingsFile(std::string path = {}, std::string keyFile = {});

    // $QUORVEL_SETTINGS_FILE when set; otherwise beside the executable, or in the per-user
    // configuration folder when the executable's folder cannot be written or the program is
    // installed (in a bin folder beside the data folder that holds its metadata).
    static std::string DefaultPath();
    const std::string& path() const { return path_; }

    // Missing file, section or key: that value's default, without a message.
    CurrentSettings load() const;
    // Throws Error "Unable to write to <path>"; the file is then left as it was.
    void save(const CurrentSettings& settings) const;

private:
    std::string path_;
    PasswordVault vault_;
};

}  // namespace quorvel
