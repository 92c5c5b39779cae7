#include "host/ListedEntry.h"

#include "util/Paths.h"
#include "util/RealPath.h"

namespace quorvel {

namespace {

bool IsBelow(const std::string& root, const std::string& real) {
    if (root == "/") return true;
    return real == root ||
           (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && IsPathSeparator(real[root.size()]));
}

}  // namespace

bool ShownInListings(const std::string& realUploadFolder, const std::string& path, std::string_view name) {
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    if (!IsSymbolicLink(path)) return true;
    const auto resolved = RealPathOf(path);
    return resolved && IsBelow(realUploadFolder, *resolved);
}

}  // namespace quorvel
