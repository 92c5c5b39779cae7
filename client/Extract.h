#pragma once
// Unpacking archives below the extract folder: stored paths restored, folders created, files
// replaced whole, each with its entry's date, time and mode. No stored name leads outside; a
// folder that the player replaced by a link (archives never make links) is written through.
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/ZipReader.h"

namespace quorvel {

// The parts of a stored entry name below the extract folder ("/" and "\" both separate parts;
// empty and "." parts drop out). None for a name that would leave the folder: an absolute path,
// a drive, a ".." part, or no part at all.
std::optional<std::vector<std::string>> SafeEntryParts(std::string_view storedName);

// An entry that was passed over or could not be written, with its cause.
struct EntryFailure {
    std::string archive;  // the archive's file name
    std::string entry;    // the stored name
    std::string cause;
};
// Called from the worker threads.
using EntryFailureSink = std::function<void(const EntryFailure&)>;

// One extraction run: archives are opened, checked and given their folders in the order they
// are added, then written on worker threads, several at once where they touch different files.
// Temporary files that a killed earlier run left in the extract folder are removed first, and
// in each folder behind a link as the run comes to write into it.
class ExtractionRun {
public:
    ExtractionRun(std::string extractFolder, std::size_t parallel, std::atomic<int>* percent,
                  EntryFailureSink failed = {});
    // Waits for the archives still being written.
    ~ExtractionRun();
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // Opens `archivePath` and prepares its entries. Throws (ending the run) when the archive is
    // missing, empty or not an archive, the extract folder is missing, or a folder cannot be
    // created. Entries whose names would lead outside the extract folder are passed over and
    // reported, as are entries that cannot be read or written.
    void add(const std::string& archivePath);
    // Waits for every archive added so far; an archive is released as soon as it is unpacked.
    void finish();

    static std::size_t DefaultParallel();

private:
    struct Planned {
        std::uint64_t index;
        std::string destination;  // full path
        ZipEntryInfo info;
    };
    struct Job {
        std::set<std::string> files;  // destinations written
        std::future<void> done;
    };

    void waitForConflicts(const std::set<std::string>& touched);
    void ensureFolders(const std::vector<std::string>& parts, std::size_t count);

    std::string folder_;
    std::size_t parallel_;
    std::atomic<int>* percent_;
    EntryFailureSink failed_;
    bool cleaned_ = false;
    std::vector<Job> jobs_;
    std::set<std::string> verifiedFolders_;  // relative, already made
};

// Writes one entry's data to `destination` through a temporary file beside it, which replaces
// the destination only when the data were read whole and correct and written whole. On failure
// the temporary file is removed, the destination keeps what it held, and Error tells the cause.
void ExtractEntry(const ZipReader& reader, std::uint64_t index, const ZipEntryInfo& info,
                  const std::string& destination, std::atomic<int>* percent);

}  // namespace quorvel
