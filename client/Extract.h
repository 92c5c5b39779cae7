#pragma once
// Unpacking archives below the extract folder: stored paths restored, folders created, files
// replaced whole, each with its entry's date, time and mode; nothing is ever written outside.
#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/ZipReader.h"
#include "util/Outcome.h"

namespace quorvel {

// The parts of a stored entry name below the extract folder ("/" and "\" both separate parts;
// empty and "." parts drop out). None for a name that would leave the folder: an absolute path,
// a drive, a ".." part, or no part at all.
std::optional<std::vector<std::string>> SafeEntryParts(std::string_view storedName);

// One extraction run: archives are opened, checked and given their folders in the order they
// are added, then written on worker threads, several at once where they touch different files.
class ExtractionRun {
public:
    ExtractionRun(std::string extractFolder, std::size_t parallel, std::atomic<int>* percent);
    // Waits for the archives still being written.
    ~ExtractionRun();
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // Opens `archivePath` and prepares its entries. Throws (ending the run) when the archive is
    // missing, empty or not an archive, the extract folder is missing, or a folder cannot be
    // created. Entries that would land outside the extract folder are passed over.
    void add(const std::string& archivePath);
    // Waits for every archive added so far; an archive is released as soon as it is unpacked.
    // Returns the entries of the run that could not be written, each with its cause.
    std::vector<Outcome> finish();

    static std::size_t DefaultParallel();

private:
    struct Planned {
        std::uint64_t index;
        std::string destination;  // full path
        ZipEntryInfo info;
    };
    struct Job {
        std::set<std::string> files;  // destinations written
        std::future<std::vector<Outcome>> done;  // the entries that failed
    };

    void waitForConflicts(const std::set<std::string>& touched);
    void collect(Job& job);
    bool ensureFolders(const std::vector<std::string>& parts, std::size_t count);

    std::string folder_, canonicalRoot_;
    std::size_t parallel_;
    std::atomic<int>* percent_;
    std::vector<Job> jobs_;
    std::set<std::string> verifiedFolders_;  // relative, already known to lie inside
    std::vector<Outcome> failures_;
};

// Writes one entry's data to `destination` through a temporary file beside it, which replaces
// the destination only when the data were read whole and correct. On failure the temporary
// file and whatever the destination held are removed, and the failure comes back with its cause.
Outcome ExtractEntry(const ZipReader& reader, std::uint64_t index, const ZipEntryInfo& info,
                  const std::string& destination, std::atomic<int>* percent);

}  // namespace quorvel
