// Placeholder so that everything links while this is being built; replaced by the real code.
#include "inventory/ListFiles.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

std::array<unsigned char, ListRecord::kSize> ListRecord::encode() const { NotBuilt(); }
ListRecord ListRecord::decode(const unsigned char*) { NotBuilt(); }
void SaveList(Workspace&, Frontend&) { NotBuilt(); }
void OpenList(Workspace&, Frontend&) { NotBuilt(); }
void SaveServerList(Workspace&, Frontend&) { NotBuilt(); }
void PutListToStringGrid(Workspace&, Frontend&, const std::function<void()>&) { NotBuilt(); }
}  // namespace quorvel
