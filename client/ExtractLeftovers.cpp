#include "client/ExtractLeftovers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr std::string_view kPrefix = ".extract-";
constexpr std::size_t kRandomChars = 6;  // the XXXXXX of the template

bool ProcessRuns(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the leftovers in `folder`; its subfolders (links not included) go to `subfolders`.
void RemoveLeftoversIn(const std::string& folder, std::vector<std::string>* subfolders) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;  // unreadable: nothing of ours can be found there
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) && IsLeftoverOfEndedRun(name))
            ::unlink(path.c_str());
        else if (S_ISDIR(st.st_mode) && subfolders)
            subfolders->push_back(path);
    }
}

}  // namespace

std::string ExtractTemporaryTemplate(const std::string& folder) {
    return folder + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::string(kRandomChars, 'X');
}

bool IsLeftoverOfEndedRun(std::string_view name) {
    if (!name.starts_with(kPrefix)) return false;
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomChars) return false;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return false;
    const auto random = name.substr(dash + 1);
    if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    return !ProcessRuns(pid);
}

void RemoveExtractLeftovers(const std::string& folder) {
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        RemoveLeftoversIn(current, &pending);
    }
}

void RemoveExtractLeftoversIn(const std::string& folder) { RemoveLeftoversIn(folder, nullptr); }

}  // namespace quorvel
