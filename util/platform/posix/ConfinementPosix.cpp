/*
 * On POSIX the confinement checks need no extra name screening, compare paths byte for byte and
 * let realpath give where a name leads.
 */
#include <climits>
#include <cstdlib>

#include "util/Confinement.h"

namespace quorvel {

bool IsPlainName(std::string_view) { return true; }

std::string SameFileKey(std::string_view path) { return std::string(path); }

std::optional<std::string> CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // An embedded NUL would end the C string early and resolve a different path, so such a path is
    // refused.
    if (path.empty() || path.find('\0') != std::string::npos || !::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

bool IsInsideFolder(const std::string& root, const std::string& path) {
    // The root "/" holds everything; otherwise the next character must be '/', so /srv/a holds
    // /srv/a/b but not /srv/ab.
    if (root == "/") return true;
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::optional<std::vector<std::string>> WithLongNames(const std::string&, std::vector<std::string> parts) {
    return parts;
}

}  // namespace quorvel
