#include "host/ListedEntry.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace quorvel {

namespace {

bool IsBelow(const std::string& root, const std::string& real) {
    if (root == "/") return true;
    return real == root ||
           (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

}  // namespace

bool ShownInListings(const std::string& realUploadFolder, const std::string& path, std::string_view name) {
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) && IsBelow(realUploadFolder, resolved);
}

}  // namespace quorvel
