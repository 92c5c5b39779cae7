#pragma once
// Whether a name is a link, for the checks that keep reads and writes inside a folder (where a
// name really leads is util/Confinement.h's CanonicalPath).
#include <string>

namespace quorvel {

// True when the name itself is a symbolic link (on Windows any reparse point: links and junctions).
bool IsSymbolicLink(const std::string& path);

}  // namespace quorvel
