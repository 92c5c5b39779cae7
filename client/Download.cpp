// Placeholder so that everything links while this is being built; replaced by the real code.
#include "client/Download.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

void DownloadFile(Workspace&, Frontend&, ClientSession&, const std::string&) { NotBuilt(); }
void RetrieveServerList(Workspace&, Frontend&, ClientSession&) { NotBuilt(); }
}  // namespace quorvel
