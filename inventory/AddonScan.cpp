// Placeholder so that everything links while this is being built; replaced by the real code.
#include "inventory/AddonScan.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

void RunAddonScan(Workspace&, Frontend&, const std::function<void()>&) { NotBuilt(); }
}  // namespace quorvel
