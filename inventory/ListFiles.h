#pragma once
// List files: fixed 753-byte records, one per table row, three length-prefixed fields of at
// most 250 characters each.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

inline constexpr const char* kLocalListFile = "addonlistfile.dat";
inline constexpr const char* kServerListFile = "addonserverlistfile.dat";

struct ListRecord {
    static constexpr std::size_t kFieldChars = 250;
    static constexpr std::size_t kSize = 3 * (1 + kFieldChars);  // 753
    std::string AddonName, CrcKey, DownloadName;

    std::array<unsigned char, kSize> encode() const;
    static ListRecord decode(const unsigned char* bytes);  // bytes: kSize of them
};

void SaveList(Workspace& ws, Frontend& ui);        // "Save List" (Button4Click)
void OpenList(Workspace& ws, Frontend& ui);        // "Open List" (Button3Click)
void SaveServerList(Workspace& ws, Frontend& ui);  // "Save Server list" (Button14Click)
// "Put List to stringgrid" (Button18Click); runs `showDiff` when the list has been read.
void PutListToStringGrid(Workspace& ws, Frontend& ui, const std::function<void()>& showDiff);

}  // namespace quorvel
