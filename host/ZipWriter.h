#pragma once
// Writing one addon archive: every file of one name found below the game folder, each as an
// entry named by its path relative to that folder.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "util/PercentMeter.h"

namespace quorvel {

struct ZipInput {
    std::string path;       // the file on disk
    std::string entryName;  // relative to the game folder, "/" between parts, no leading "/"
};

// The files below a game folder by name, so that each archive's files are found without walking
// the tree again. Hidden files are left out and hidden folders are not entered; a folder reached
// twice through links is entered once. Within a folder its files come first, then its subfolders,
// each in name order, so the same tree always gives the same archive.
class AddonFileIndex {
public:
    explicit AddonFileIndex(const std::string& root);
    // Every file whose name equals `fileName` without regard to ASCII letter case, at any depth.
    // Entry names that differ only in letter case are taken once, the first found.
    std::vector<ZipInput> filesNamed(const std::string& fileName) const;

private:
    std::multimap<std::string, ZipInput> byName_;  // folded file name; walk order kept
};

struct ZipWriteControl {
    PercentMeter* percent = nullptr;          // progress of the archive being written
    const std::atomic<bool>* cancel = nullptr;  // stops the writer; nothing is left behind
    std::string shownPath;                     // named in failure texts instead of the path written
};

// Writes a new archive at `path`, replacing any file of that name only once the archive is
// complete. Deflate at level 6 (compressed here in pieces, see DeflateSource.h), or stored where
// Deflate would make an entry larger; each entry with its file's modification time as MS-DOS
// date and time (UTC, no zone shift); ZIP64 where sizes need it. Throws quorvel::Error when a file cannot be read or the archive written.
void WriteZipArchive(const std::string& path, const std::vector<ZipInput>& inputs, ZipWriteControl control = {});

// MS-DOS date and time words of a Unix time, read as UTC, clamped to 1980..2107.
struct DosStamp {
    std::uint16_t date = 0, time = 0;
};
DosStamp DosStampFromUnix(std::int64_t seconds);

}  // namespace quorvel
