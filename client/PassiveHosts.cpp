#include "client/PassiveHosts.h"

#include <exception>
#include <filesystem>

#include "util/FsPath.h"
#include "util/IniFile.h"
#include "util/Paths.h"
#include "util/SettingsLocation.h"

namespace quorvel {

namespace {

constexpr const char* kSection = "PassiveHosts";
constexpr const char* kPassive = "passive";

// "address port": a blank keeps the port apart from an IPv6 address, and a key line cannot
// start with "[", which would begin a section.
std::string KeyOf(const std::string& host, int port) { return host + " " + std::to_string(port); }

}  // namespace

bool PassiveHosts::needed(const std::string& host, int port) const {
    if (file_.empty()) return false;
    return IniFile::Load(file_).readString(kSection, KeyOf(host, port), "") == kPassive;
}

bool PassiveHosts::remember(const std::string& host, int port) const {
    if (file_.empty()) return false;
    try {
        const auto slash = file_.find_last_of(kPathSeparator == '/' ? "/" : "/\\");
        if (slash != std::string::npos && slash > 0) {
            std::error_code error;  // a folder that cannot be made fails the save below
            const auto folder = FsPath(file_.substr(0, slash));
            if (std::filesystem::create_directory(folder, error))
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        }
        IniFile ini = IniFile::Load(file_);  // every other line of the file stays as it is
        ini.write(kSection, KeyOf(host, port), kPassive);
        ini.save(file_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string PassiveHosts::SharedSettingsFile() { return SettingsLocationOf(kWindowSettingsName).file; }

}  // namespace quorvel
