#include "client/PassiveHosts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>

#include "util/IniFile.h"

namespace quorvel {

namespace {

constexpr const char* kSection = "PassiveHosts";
constexpr const char* kPassive = "passive";
constexpr const char* kSettingsName = "quorvel.ini";

// "address port": a blank keeps the port apart from an IPv6 address, and a key line cannot
// start with "[", which would begin a section.
std::string KeyOf(const std::string& host, int port) { return host + " " + std::to_string(port); }

std::string UserSettingsFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/quorvel";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/quorvel";
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

}  // namespace

bool PassiveHosts::needed(const std::string& host, int port) const {
    if (file_.empty()) return false;
    return IniFile::Load(file_).readString(kSection, KeyOf(host, port), "") == kPassive;
}

bool PassiveHosts::remember(const std::string& host, int port) const {
    if (file_.empty()) return false;
    try {
        const auto slash = file_.rfind('/');
        if (slash != std::string::npos && slash > 0) ::mkdir(file_.substr(0, slash).c_str(), S_IRWXU);
        IniFile ini = IniFile::Load(file_);  // every other line of the file stays as it is
        ini.write(kSection, KeyOf(host, port), kPassive);
        ini.save(file_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string PassiveHosts::SharedSettingsFile() {
    if (const char* named = std::getenv("QUORVEL_SETTINGS_FILE"); named && *named) return named;
    const std::string beside = ProgramFolder() + "/" + kSettingsName;
    if (::access(beside.c_str(), W_OK) == 0) return beside;
    return UserSettingsFolder() + "/" + kSettingsName;
}

}  // namespace quorvel
