#include "app/SettingsFile.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "util/IniFile.h"

namespace quorvel {

namespace {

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

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("quorvel");
}

// The name with its extension replaced by ".ini", or ".ini" appended when it has none.
std::string IniName(const std::string& executableName) {
    auto dot = executableName.rfind('.');
    return (dot == std::string::npos || dot == 0 ? executableName : executableName.substr(0, dot)) + ".ini";
}

// An installed program (its AppStream metadata lies in the data folder beside its bin folder)
// keeps its settings per user from the start; a copy run from a folder of its own keeps them
// beside itself.
bool Installed(const std::string& executableFolder) {
    return ::access((executableFolder + "/" QUORVEL_INSTALLED_MARKER).c_str(), F_OK) == 0;
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::string keyFile)
    : SettingsFile(path.empty() ? DefaultLocation() : SettingsLocation{std::move(path), {}}, std::move(keyFile)) {}

SettingsFile::SettingsFile(SettingsLocation location, std::string keyFile)
    : location_(std::move(location)), vault_(std::move(keyFile)) {}

SettingsLocation SettingsFile::DefaultLocation() {
    if (const char* named = std::getenv("QUORVEL_SETTINGS_FILE"); named && *named) return {named, {}};
    const std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
    const std::string name = IniName(slash == std::string::npos ? exe : exe.substr(slash + 1));
    // An installed program reads nothing beside itself: its bin folder is not where settings live.
    if (Installed(folder)) return {UserConfigFolder() + "/" + name, {}};
    if (::access(folder.c_str(), W_OK) == 0) return {folder + "/" + name, {}};
    return {UserConfigFolder() + "/" + name, folder + "/" + name};
}

const std::string& SettingsFile::readPath() const {
    if (location_.fallback.empty() || ::access(location_.file.c_str(), F_OK) == 0) return location_.file;
    return location_.fallback;
}

CurrentSettings SettingsFile::load(bool* passwordLost) const {
    const IniFile ini = IniFile::Load(readPath());
    CurrentSettings settings;
    if (passwordLost) *passwordLost = false;
    for (const auto& [section, key, value, password] : kRead) {
        const auto text = ini.read(section, key);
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
    if (path.rfind(UserConfigFolder() + "/", 0) == 0) MakePrivateFolder(UserConfigFolder());
    IniFile ini = IniFile::Load(readPath());  // the first save elsewhere keeps the other lines
    for (const auto& [section, key, value, password] : kWrite) {
        ini.write(section, key, password ? vault_.protect(settings.*value) : settings.*value);
    }
    ini.save(path);
}

}  // namespace quorvel
