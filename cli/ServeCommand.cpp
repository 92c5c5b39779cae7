#include "cli/Commands.h"

namespace quorvel::cli {

int ServeCommand(const Args&) { throw UsageError{"not built yet"}; }

}  // namespace quorvel::cli
