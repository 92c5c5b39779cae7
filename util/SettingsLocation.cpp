#include "util/SettingsLocation.h"

#include <cstdlib>

#include "util/Paths.h"

namespace quorvel {

namespace {

// The name with its extension replaced by ".ini", or ".ini" appended when it has none.
std::string IniName(const std::string& executableName) {
    auto dot = executableName.rfind('.');
    return (dot == std::string::npos || dot == 0 ? executableName : executableName.substr(0, dot)) + ".ini";
}

std::size_t LastSeparator(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return i - 1;
    return std::string::npos;
}

// An installed program keeps its settings per user from the start; a copy run from a folder of
// its own keeps them beside itself.
bool Installed(const std::string& programFolder) {
    return FileExists(JoinPath(programFolder, QUORVEL_INSTALLED_MARKER));
}

}  // namespace

std::string ProgramSettingsName() {
    const std::string program = ProgramPath();
    const auto slash = LastSeparator(program);
    return IniName(slash == std::string::npos ? program : program.substr(slash + 1));
}

SettingsLocation SettingsLocationOf(const std::string& fileName) {
    if (const char* named = std::getenv("QUORVEL_SETTINGS_FILE"); named && *named) return {named, {}};
    const std::string program = ProgramPath();
    const auto slash = LastSeparator(program);
    const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
    const std::string perUser = JoinPath(UserConfigFolder(), fileName);
    // An installed program reads nothing beside itself: its bin folder is not where settings live.
    if (Installed(folder)) return {perUser, {}};
    if (CanWriteIn(folder)) return {JoinPath(folder, fileName), {}};
    return {perUser, JoinPath(folder, fileName)};
}

}  // namespace quorvel
