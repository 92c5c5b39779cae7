#include "cli/Commands.h"

namespace quorvel::cli {

int SyncCommand(const Args&) { throw UsageError{"not built yet"}; }

}  // namespace quorvel::cli
