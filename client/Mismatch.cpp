// Placeholder so that everything links while this is being built; replaced by the real code.
#include "client/Mismatch.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

void ShowDiff(Workspace&, Frontend&) { NotBuilt(); }
void DownloadTheZips(Workspace&, Frontend&, ClientSession&) { NotBuilt(); }
void ExtractTheZips(Workspace&, Frontend&) { NotBuilt(); }
void RemoveZipFiles(Workspace&) { NotBuilt(); }
}  // namespace quorvel
