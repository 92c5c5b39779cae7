#include "cli/Commands.h"

namespace quorvel::cli {

int ScanCommand(const Args&) { throw UsageError{"not built yet"}; }

}  // namespace quorvel::cli
