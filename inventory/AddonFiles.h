#pragma once
// Which files of the game folder the scan lists, and under what name.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

inline constexpr std::size_t kAddonPathChars = 100;
inline constexpr std::string_view kAddonPatterns[] = {"*.pbo", "*.bisign", "*.bikey"};

struct FoundAddon {
    std::string relative;  // relative addon path, "\" between its parts, at most 100 characters
    std::string full;      // path on disk
};

// True for an arma2.exe or arma2server.exe file (any letter case) directly in `gameFolder`;
// a folder of that name does not count.
bool IsGameFolder(const std::string& gameFolder);

// The full path without the first gameFolder.size() characters, "/" written as "\", cut to
// 100 characters.
std::string RelativeAddonPath(std::string_view full, std::size_t gameFolderLength);

// Paths below folders the game ships itself ("\Dta", "\beta", "\mpmissions", "\missions") and the
// game's own key "\keys\bi.bikey" are not listed. Letter case counts.
bool IsExcludedAddonPath(std::string_view relative);

// Appends every file matching `pattern` in `folder` and, depth first, in its subfolders (hidden
// ones not entered), in directory order, leaving out the excluded paths. `gameFolderLength` is
// the length of the game folder text the relative paths are cut from.
void FindAddonFiles(const std::string& folder, std::string_view pattern, std::size_t gameFolderLength,
                    std::vector<FoundAddon>& found);
// The same for several patterns, one after the other (all files of the first pattern, then all of
// the second...), reading each folder once.
void FindAddonFiles(const std::string& folder, std::span<const std::string_view> patterns,
                    std::size_t gameFolderLength, std::vector<FoundAddon>& found);

}  // namespace quorvel
