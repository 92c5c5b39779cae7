#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "util/RealPath.h"

namespace quorvel {

// realpath resolves links and dot parts into a PATH_MAX buffer; an empty path, an embedded NUL or
// a failure gives nullopt.
std::optional<std::string> RealPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || path.find('\0') != std::string::npos || !::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st {};
    // lstat looks at the name itself without following it.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace quorvel
