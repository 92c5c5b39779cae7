#include "cli/Commands.h"

namespace quorvel::cli {

int PackCommand(const Args&) { throw UsageError{"not built yet"}; }

}  // namespace quorvel::cli
