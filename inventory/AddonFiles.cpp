#include "inventory/AddonFiles.h"

#include <algorithm>
#include <array>
#include <utility>

#include "util/DirSearch.h"
#include "util/FileIdentity.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

constexpr std::uint32_t kFilesOnly = 63 & ~Attr::Directory;  // hidden and system files included
constexpr std::uint32_t kFoldersNoHidden = Attr::Directory;  // hidden and system folders left out
constexpr std::array<std::string_view, 2> kGameExecutables{"arma2.exe", "arma2server.exe"};

struct Exclusion {
    std::string_view text;
    bool wholePath;  // otherwise a prefix test
};
constexpr std::array kExclusions{
    Exclusion{"\\Dta", false},        Exclusion{"\\beta", false}, Exclusion{"\\mpmissions", false},
    Exclusion{"\\keys\\bi.bikey", true}, Exclusion{"\\missions", false},
};


class Walk {
public:
    Walk(std::string_view pattern, std::size_t gameFolderLength, std::vector<FoundAddon>& found)
        : pattern_(pattern), length_(gameFolderLength), found_(found) {}

    void folder(const std::string& folder) {
        // Folders reached through links are entered too, but never one already on the way down,
        // so a link back up the tree cannot make the descent endless.
        const auto id = IdentityOf(folder);
        if (!id) return;
        if (std::find(ancestors_.begin(), ancestors_.end(), *id) != ancestors_.end()) return;
        ancestors_.push_back(*id);

        const std::string base = JoinPath(folder, "");
        DirEntry entry;
        for (DirSearch files(base + std::string(pattern_), kFilesOnly); files.next(entry);) {
            std::string full = base + entry.name;
            std::string relative = RelativeAddonPath(full, length_);
            if (!IsExcludedAddonPath(relative)) found_.push_back({std::move(relative), std::move(full)});
        }
        for (DirSearch folders(base + "*.*", kFoldersNoHidden); folders.next(entry);) {
            if (entry.isDirectory() && entry.name != "." && entry.name != "..") this->folder(base + entry.name);
        }
        ancestors_.pop_back();
    }

private:
    std::string_view pattern_;
    std::size_t length_;
    std::vector<FoundAddon>& found_;
    std::vector<FileIdentity> ancestors_;
};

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
    std::string relative(full.substr(std::min(gameFolderLength, full.size()), kAddonPathChars));
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative;
}

bool IsExcludedAddonPath(std::string_view relative) {
    return std::any_of(kExclusions.begin(), kExclusions.end(), [&](const Exclusion& e) {
        return e.wholePath ? relative == e.text : relative.starts_with(e.text);
    });
}

void FindAddonFiles(const std::string& folder, std::string_view pattern, std::size_t gameFolderLength,
                    std::vector<FoundAddon>& found) {
    Walk(pattern, gameFolderLength, found).folder(folder);
}

}  // namespace quorvel
