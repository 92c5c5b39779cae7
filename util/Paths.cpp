#include "util/Paths.h"

#ifndef _WIN32  // the Windows file queries are in util/platform/windows
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/UniqueFd.h"
#endif

namespace quorvel {

std::string StripTrailingSeparators(std::string text) {
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

std::string NormalizeSeparators(std::string text) {
    for (char& c : text)
        if (c == '/') c = '\\';
    // One pass that does not look again at what it wrote: a run of n backslashes keeps n/2 rounded up.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
    }
    return out;
}

#ifndef _WIN32
std::int64_t FileSizeOf(const std::string& path) {
    // Opened, not only looked up: a file the user may not read gives 0. Readers never lock each
    // other out here, so a file being read still reports its size. O_NONBLOCK keeps a pipe of
    // that name from hanging the open.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::int64_t>(st.st_size);
}
#endif

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || !IsPathSeparator(path.back())) path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

#ifndef _WIN32
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserCacheFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

#endif

}  // namespace quorvel
