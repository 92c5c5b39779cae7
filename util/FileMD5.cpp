// Placeholder so that everything links while this is being built; replaced by the real code.
#include "util/FileMD5.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

std::string FileMD5Hex(const std::string&) { NotBuilt(); }
}  // namespace quorvel
