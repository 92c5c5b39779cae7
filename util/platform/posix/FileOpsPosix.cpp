/*
 * POSIX file operations that give 0 or errno; rename already replaces an existing target, and the
 * hidden and read-only flags have no counterpart here, so those calls do nothing.
 */
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "util/FileOps.h"

namespace quorvel {

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int MoveReplacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SetHidden(const std::string&, bool) {}

void SetReadOnly(const std::string&, bool) {}

}  // namespace quorvel
