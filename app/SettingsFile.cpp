/*
 * Connects CurrentSettings fields to ini section/key pairs through member pointers, so one loop
 * reads and another writes. load reads the main file, or the fallback while the main file is
 * missing, and passes passwords through the vault. save always writes the main file and protects
 * the passwords. A missing user folder is created first if the file lies inside it.
 */
#include "app/SettingsFile.h"

#include <array>

#include "util/IniFile.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// value points at the CurrentSettings field. password sends the text through the vault in both
// directions.
struct Entry {
    const char* section;
    const char* key;
    std::string CurrentSettings::*value;
    bool password;
};

// Reading order. The default of a missing value is that of CurrentSettings.
constexpr std::array kRead{
    Entry{"ArmaPath", "armaLast", &CurrentSettings::gameFolder, false},
    Entry{"UploadPath", "upLast", &CurrentSettings::uploadFolder, false},
    Entry{"DownloadPath", "downLast", &CurrentSettings::downloadFolder, false},
    Entry{"ExtractPath", "extractLast", &CurrentSettings::extractFolder, false},
    Entry{"clientlogin", "clientloginLast", &CurrentSettings::clientLogin, false},
    Entry{"clientpassword", "clientpasswordLast", &CurrentSettings::clientPassword, true},
    Entry{"clientport", "clientportLast", &CurrentSettings::clientPort, false},
    Entry{"clientadress", "clientadressLast", &CurrentSettings::clientAddress, false},
    Entry{"serverpassword", "serverpasswordLast", &CurrentSettings::serverPassword, true},
    Entry{"serverport", "serverportLast", &CurrentSettings::serverPort, false},
    Entry{"serverlogin", "serverloginLast", &CurrentSettings::serverLogin, false},
};

// Writing order; a file made by the program spells two sections with a small first letter,
// which the case-blind reading finds all the same.
constexpr std::array kWrite{
    Entry{"ArmaPath", "armaLast", &CurrentSettings::gameFolder, false},
    Entry{"UploadPath", "upLast", &CurrentSettings::uploadFolder, false},
    Entry{"downloadPath", "downLast", &CurrentSettings::downloadFolder, false},
    Entry{"extractPath", "extractLast", &CurrentSettings::extractFolder, false},
    Entry{"clientlogin", "clientloginLast", &CurrentSettings::clientLogin, false},
    Entry{"clientpassword", "clientpasswordLast", &CurrentSettings::clientPassword, true},
    Entry{"clientadress", "clientadressLast", &CurrentSettings::clientAddress, false},
    Entry{"clientport", "clientportLast", &CurrentSettings::clientPort, false},
    Entry{"serverlogin", "serverloginLast", &CurrentSettings::serverLogin, false},
    Entry{"serverpassword", "serverpasswordLast", &CurrentSettings::serverPassword, true},
    Entry{"serverport", "serverportLast", &CurrentSettings::serverPort, false},
};

}  // namespace

// An explicit path gets no fallback location; only the default location may have one.
SettingsFile::SettingsFile(std::string path, std::string keyFile)
    : SettingsFile(path.empty() ? DefaultLocation() : SettingsLocation{std::move(path), {}}, std::move(keyFile)) {}

SettingsFile::SettingsFile(SettingsLocation location, std::string keyFile)
    : location_(std::move(location)), vault_(std::move(keyFile)) {}

SettingsLocation SettingsFile::DefaultLocation() { return SettingsLocationOf(ProgramSettingsName()); }

const std::string& SettingsFile::readPath() const {
    // The fallback is read only when it is set and the main file does not exist yet.
    if (location_.fallback.empty() || FileExists(location_.file)) return location_.file;
    return location_.fallback;
}

CurrentSettings SettingsFile::load(bool* passwordLost) const {
    const IniFile ini = IniFile::Load(readPath());
    CurrentSettings settings;
    if (passwordLost) *passwordLost = false;
    for (const auto& [section, key, value, password] : kRead) {
        const auto text = ini.read(section, key);
        // A missing key leaves the default set up by CurrentSettings.
        if (!text) continue;
        if (!password) {
            settings.*value = *text;
        } else if (auto revealed = vault_.reveal(*text)) {
            settings.*value = std::move(*revealed);
        } else if (passwordLost) {
            *passwordLost = true;
        }
    }
    return settings;
}

void SettingsFile::save(const CurrentSettings& settings) const {
    const std::string& path = location_.file;
    const std::string userFolder = UserConfigFolder();
    // The folder is created only when the path lies inside it. With user folder "/u/cfg",
    // "/u/cfg/a.ini" qualifies because the next character is a separator, while "/u/cfg2.ini" does
    // not.
    if (path.size() > userFolder.size() && path.rfind(userFolder, 0) == 0 && IsPathSeparator(path[userFolder.size()]))
        MakePrivateFolder(userFolder);
    IniFile ini = IniFile::Load(readPath());  // the first save elsewhere keeps the other lines
    for (const auto& [section, key, value, password] : kWrite) {
        // protect may throw before anything is written. The file changes only at ini.save, so such
        // a failure leaves it as it was.
        ini.write(section, key, password ? vault_.protect(settings.*value) : settings.*value);
    }
    // Written to the main file even when it was read from the fallback, so a later load reads the
    // main file.
    ini.save(path);
}

}  // namespace quorvel
