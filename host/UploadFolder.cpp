// Placeholder so that everything links while this is being built; replaced by the real code.
#include "host/UploadFolder.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

void SyncList(Workspace&, Frontend&) { NotBuilt(); }
void PackAndCopy(Workspace&, Frontend&) { NotBuilt(); }
void ShowFiles(Workspace&) { NotBuilt(); }
void RefreshUploadListing(Workspace&) {}
}  // namespace quorvel
