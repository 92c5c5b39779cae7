// Placeholder so that everything links while this is being built; replaced by the real code.
#include "client/Connection.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

void ConnectToServer(Workspace&, Frontend&, ClientSession&) { NotBuilt(); }
void DisconnectFromServer(Workspace&, Frontend&, ClientSession&) { NotBuilt(); }
}  // namespace quorvel
