// Placeholder so that everything links while this is being built; replaced by the real code.
#include "util/Paths.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

std::string StripTrailingSeparators(std::string) { NotBuilt(); }
std::string NormalizeSeparators(std::string) { NotBuilt(); }
std::int64_t FileSizeOf(const std::string&) { NotBuilt(); }
std::string JoinPath(std::string_view, std::string_view) { NotBuilt(); }
bool FileExists(const std::string&) { NotBuilt(); }
bool DirectoryExists(const std::string&) { NotBuilt(); }
}  // namespace quorvel
