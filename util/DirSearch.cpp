// Placeholder so that everything links while this is being built; replaced by the real code.
#include "util/DirSearch.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

bool MatchesPattern(std::string_view, std::string_view) { NotBuilt(); }
DirSearch::DirSearch(const std::string&, std::uint32_t mask) : mask_(mask) {}
DirSearch::~DirSearch() = default;
bool DirSearch::next(DirEntry&) { NotBuilt(); }
void ListFolderNames(const std::string&, std::uint32_t, std::vector<std::string>&) { NotBuilt(); }
std::uint32_t GetFileAttributesOf(const std::string&) { NotBuilt(); }
bool SetFileAttributesOf(const std::string&, std::uint32_t) { NotBuilt(); }
bool GetEntryInfo(const std::string&, DirEntry&) { NotBuilt(); }
}  // namespace quorvel
