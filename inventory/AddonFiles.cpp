#include "inventory/AddonFiles.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#ifndef _WIN32  // Windows reads folders through the directory search
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif
#include <utility>

#include "util/DirSearch.h"
#include "util/FileIdentity.h"
#include "util/Paths.h"
#include "util/Utf8.h"

namespace quorvel {

namespace {

constexpr std::uint32_t kFilesOnly = Attr::AnyFile & ~Attr::Directory;  // hidden and system files included
constexpr std::array<std::string_view, 2> kGameExecutables{"arma2.exe", "arma2server.exe"};

struct Exclusion {
    std::string_view text;
    bool wholePath;  // otherwise a prefix test
};
constexpr std::array kExclusions{
    Exclusion{"\\Dta", false},        Exclusion{"\\beta", false}, Exclusion{"\\mpmissions", false},
    Exclusion{"\\keys\\bi.bikey", true}, Exclusion{"\\missions", false},
};

// One folder of the game folder as the scan sees it: the addon files directly in it and the
// folders it enters, each in directory order.
struct FolderContent {
    std::string base;  // the folder's path ending in a separator
    std::vector<std::string> files;
    std::vector<FolderContent> subfolders;
};

#ifndef _WIN32
enum class EntryKind { File, Folder, Gone };

// Folders and files as the directory search tells them apart, links followed: a link whose target
// is missing counts as a (system) file. The entry's type from the directory saves a status call
// for plain files and folders.
EntryKind KindOf(int dirFd, const dirent& d) {
    if (d.d_type == DT_DIR) return EntryKind::Folder;
    if (d.d_type != DT_LNK && d.d_type != DT_UNKNOWN) return EntryKind::File;
    struct stat st {};
    if (::fstatat(dirFd, d.d_name, &st, 0) == 0) return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
    if (::fstatat(dirFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) return EntryKind::File;
    return EntryKind::Gone;  // vanished meanwhile
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
#endif

// Reads every folder once, keeping the names that match any of the patterns, so that the passes
// over the patterns need not search the folders again.
class Walk {
public:
    explicit Walk(std::span<const std::string_view> patterns) : patterns_(patterns) {}

    // Folders reached through links are entered too, but never one already on the way down,
    // so a link back up the tree cannot make the descent endless.
    void folder(const std::string& path, FolderContent& content) {
        content.base = JoinPath(path, "");
        std::vector<std::string> folders;
        if (!read(path, content, folders)) return;
        // Searched after this folder is closed, so that deep trees do not hold many folders open.
        content.subfolders.resize(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) folder(content.base + folders[i], content.subfolders[i]);
        ancestors_.pop_back();
    }

private:
    // Enters a folder not yet on the way down: false (nothing entered) when it is, or cannot be read.
    bool enter(const FileIdentity& id) {
        if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) return false;
        ancestors_.push_back(id);
        return true;
    }

#ifdef _WIN32
    // The system's search tells folders from files; a folder's identity is its volume and index.
    bool read(const std::string& path, FolderContent& content, std::vector<std::string>& folders) {
        const auto id = IdentityOf(path);
        if (!id || !enter(*id)) return false;
        DirEntry entry;
        for (DirSearch search(content.base + "*.*", Attr::AnyFile); search.next(entry);) {
            if (entry.name == "." || entry.name == "..") continue;
            if (!entry.isDirectory()) {
                if (matchesAny(entry.name)) content.files.push_back(entry.name);
            } else if (!(entry.attributes & Attr::Hidden)) {  // hidden folders are not entered
                folders.push_back(entry.name);
            }
        }
        return true;
    }
#else
    bool read(const std::string& path, FolderContent& content, std::vector<std::string>& folders) {
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) return false;
        struct stat st {};
        if (::fstat(::dirfd(dir.get()), &st) != 0) return false;
        if (!enter({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)})) return false;
        while (const dirent* d = ::readdir(dir.get())) {
            const std::string_view name = d->d_name;
            if (name == "." || name == "..") continue;
            const bool wanted = matchesAny(name);
            const bool enterable = name.front() != '.';  // hidden folders are not entered
            if (!wanted && !enterable) continue;
            const EntryKind kind = KindOf(::dirfd(dir.get()), *d);
            if (kind == EntryKind::File && wanted) content.files.emplace_back(name);
            if (kind == EntryKind::Folder && enterable) folders.emplace_back(name);
        }
        return true;
    }
#endif

    bool matchesAny(std::string_view name) const {
        return std::any_of(patterns_.begin(), patterns_.end(),
                           [&](std::string_view pattern) { return MatchesPattern(name, pattern); });
    }

    std::span<const std::string_view> patterns_;
    std::vector<FileIdentity> ancestors_;  // the folders on the way down
};

// The files of one pattern: those in the folder first, then, depth first, those of its subfolders.
void Collect(const FolderContent& content, std::string_view pattern, std::size_t gameFolderLength,
             std::vector<FoundAddon>& found) {
    for (const auto& name : content.files) {
        if (!MatchesPattern(name, pattern)) continue;
        std::string full = content.base + name;
        std::string relative = RelativeAddonPath(full, gameFolderLength);
        if (!IsExcludedAddonPath(relative)) found.push_back({std::move(relative), std::move(full)});
    }
    for (const auto& sub : content.subfolders) Collect(sub, pattern, gameFolderLength, found);
}

}  // namespace

bool IsGameFolder(const std::string& gameFolder) {
    for (std::string_view name : kGameExecutables) {
        DirSearch search(gameFolder + kPathSeparator + std::string(name), kFilesOnly);
        DirEntry entry;
        while (search.next(entry))
            if (entry.attributes & Attr::Archive) return true;
    }
    return false;
}

std::string RelativeAddonPath(std::string_view full, std::size_t gameFolderLength) {
    std::string relative(Utf8Prefix(full.substr(std::min(gameFolderLength, full.size())), kAddonPathChars));
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative;
}

bool IsExcludedAddonPath(std::string_view relative) {
    return std::any_of(kExclusions.begin(), kExclusions.end(), [&](const Exclusion& e) {
        return e.wholePath ? relative == e.text : relative.starts_with(e.text);
    });
}

void FindAddonFiles(const std::string& folder, std::span<const std::string_view> patterns,
                    std::size_t gameFolderLength, std::vector<FoundAddon>& found) {
    FolderContent tree;
    Walk(patterns).folder(folder, tree);
    for (std::string_view pattern : patterns) Collect(tree, pattern, gameFolderLength, found);
}

void FindAddonFiles(const std::string& folder, std::string_view pattern, std::size_t gameFolderLength,
                    std::vector<FoundAddon>& found) {
    FindAddonFiles(folder, std::span<const std::string_view>(&pattern, 1), gameFolderLength, found);
}

}  // namespace quorvel
