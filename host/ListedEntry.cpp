/*
 * Filters listing entries: names with CR, LF or NUL, and links that resolve outside the real
 * upload folder, are left out.
 */
#include "host/ListedEntry.h"

#include "util/Confinement.h"
#include "util/RealPath.h"

namespace quorvel {

bool ShownInListings(const std::string& realUploadFolder, const std::string& path, std::string_view name) {
    // The explicit length 3 keeps the NUL in the searched set.
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    if (!IsSymbolicLink(path)) return true;
    const auto resolved = CanonicalPath(path);
    return resolved && IsInsideFolder(realUploadFolder, *resolved);
}

}  // namespace quorvel
