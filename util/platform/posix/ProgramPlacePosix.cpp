#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "util/SettingsLocation.h"

namespace quorvel {

// When /proc/self/exe cannot be read, the bare name "quorvel" stands in, and the settings then
// land beside the working folder.
std::string ProgramPath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("quorvel");
}

std::string UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/quorvel";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    // With neither HOME nor a password entry, home is empty and the result becomes
    // /.config/quorvel.
    return home + "/.config/quorvel";
}

bool CanWriteIn(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace quorvel
