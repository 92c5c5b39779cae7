#pragma once
// List files: fixed 753-byte records, one per table row, three length-prefixed fields of at
// most 250 characters each.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "inventory/AddonLists.h"
#include "util/Frontend.h"
#include "util/Grid.h"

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

// Writes `records` in blocks of whole records, so blocks written before a failure stay; throws the
// open or write failure.
void WriteListFile(const std::string& path, const std::vector<ListRecord>& records);
// Every whole record of the file; a trailing piece shorter than a record is left unread.
std::vector<ListRecord> ReadListFile(const std::string& path);

// "Save List": rows 1 up to and including the row count of the local list into
// addonlistfile.dat in the current folder (the row just past the data goes along as the last
// record); "no list found to save" when row 1 is empty.
void SaveList(const LocalAddonList& local, Frontend& ui);
// "Open List": the records of addonlistfile.dat into rows 1.. of the local list, its row count
// and `listed` following each record; "No list Found !" when there is no such file.
void OpenList(LocalAddonList& local, Frontend& ui);
// "Save Server list": one record per archive made (addon name, key, download name) into
// addonserverlistfile.dat in the upload folder.
void SaveServerList(const std::string& uploadFolder, const std::vector<ListRecord>& rows, Frontend& ui);
// "Put List to stringgrid": the server list file of the download folder into rows 1.. of the
// server list, then `showDiff`; "No server list Found !" when there is no such file.
void ReadServerList(const std::string& downloadFolder, ServerAddonList& server, Frontend& ui,
                    const std::function<void()>& showDiff);

}  // namespace quorvel
