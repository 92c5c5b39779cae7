/*
 * Finds and deletes temporary extraction files whose writing process has ended. A name counts only
 * when it has the prefix, a positive decimal process id, a dash and exactly six letters or digits,
 * and no running process has that id; system files and links are left alone.
 * RemoveExtractLeftovers walks the whole folder tree with its own stack, while
 * RemoveExtractLeftoversIn scans a single folder.
 */
#include "client/ExtractLeftovers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/DirSearch.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Processes.h"

namespace quorvel {

namespace {

constexpr std::string_view kPrefix = ".extract-";
constexpr std::size_t kRandomChars = 6;  // the XXXXXX of the template

// Removes the leftovers in `folder`; its subfolders (links not included) go to `subfolders`.
void RemoveLeftoversIn(const std::string& folder, std::vector<std::string>* subfolders) {
    // An unreadable folder yields nothing: nothing of ours can be found there.
    DirSearch search(JoinPath(folder, "*"), Attr::AnyFile);
    DirEntry entry;
    while (search.next(entry)) {
        if (entry.name == "." || entry.name == ".." || entry.symbolicLink) continue;
        const std::string path = JoinPath(folder, entry.name);
        if (entry.isDirectory()) {
            if (subfolders) subfolders->push_back(path);
        } else if (!(entry.attributes & Attr::System) && IsLeftoverOfEndedRun(entry.name)) {
            RemoveFile(path);
        }
    }
}

}  // namespace

std::string ExtractTemporaryTemplate(const std::string& folder) {
    return JoinPath(folder, std::string(kPrefix) + std::to_string(CurrentProcessId()) + "-" + std::string(kRandomChars, 'X'));
}

bool IsLeftoverOfEndedRun(std::string_view name) {
    if (!name.starts_with(kPrefix)) return false;
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find('-');
    // Only the first dash splits the name, and exactly six characters must follow it: in
    // "42-a1B2c3" the dash is at 2, and 9 - 2 - 1 = 6.
    if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomChars) return false;
    std::int64_t pid = 0;
    // The id must fill everything before the dash, so "42x", an empty id, zero or a negative id
    // are refused.
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return false;
    const auto random = name.substr(dash + 1);
    if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    // Files of a process that still runs are kept.
    return !ProcessRuns(pid);
}

void RemoveExtractLeftovers(const std::string& folder) {
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        // Taking folders from the back makes the walk depth-first.
        const std::string current = std::move(pending.back());
        pending.pop_back();
        RemoveLeftoversIn(current, &pending);
    }
}

void RemoveExtractLeftoversIn(const std::string& folder) { RemoveLeftoversIn(folder, nullptr); }

}  // namespace quorvel
