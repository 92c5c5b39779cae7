#pragma once
// Opening an archive, safe from any thread. The archive library sets up values that every later
// open reads on its first open, without a lock: two threads making their first opens at the same
// moment can see them half set, and a new archive is then refused as "Read-only archive".
#include <zip.h>

namespace quorvel {

// zip_open, after the library's first open has been made once for the whole program.
zip_t* OpenZip(const char* path, int flags, int* error);

}  // namespace quorvel
