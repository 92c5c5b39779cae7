#pragma once
// Unpacking archives below the extract folder: stored paths restored, folders created, files
// replaced whole, each with its entry's date, time and mode. No stored name leads outside; a
// folder that the player replaced by a link (archives never make links) is written through.
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/ZipReader.h"
#include "util/Outcome.h"
#include "util/PercentMeter.h"

namespace quorvel {

// The parts of a stored entry name below the extract folder ("/" and "\" both separate parts;
// empty and "." parts drop out). None for a name that would leave the folder: an absolute path,
// a drive, a ".." part, or no part at all; on Windows also for a part that names a stream or a
// device, or that the system would trim (see util/Confinement.h).
std::optional<std::vector<std::string>> SafeEntryParts(std::string_view storedName);

// The failure of an entry that was passed over or could not be written: "Not extracted : "
// with the stored name and the archive's file name, and the cause.
Outcome EntryNotExtracted(const std::string& archivePath, const std::string& entry, std::string cause);
// Its line in the client log: "Not extracted : <entry> from <archive> (<cause>)".
std::string NotExtractedLine(const Outcome& failure);

// Asked before each entry and between blocks of data, from the threads that write; true once
// the run is to end early (the window closes, a termination signal came). Empty: never.
using StopRequested = std::function<bool()>;
inline constexpr const char* kExtractionStopped = "The extraction was stopped.";

// The addon key (MD5, upper-case hexadecimal) of each file an extraction run wrote, by its path
// below the extract folder as SameFileKey gives it for "/" and the parts joined by "/"
// ("/AddOns/a.pbo"). A file written twice holds the key of the later write.
using WrittenKeys = std::map<std::string, std::string>;
// That path for the parts of a name below the extract folder.
std::string WrittenKeyPath(const std::vector<std::string>& parts);

// Whether a run keys the files it writes while it writes them, sparing a second read to check them.
enum class KeyWrittenFiles { No, Yes };

// One extraction run: archives are opened, checked and given their folders in the order they
// are added, then written on worker threads, several at once where they touch different files.
// Temporary files that a killed earlier run left in the extract folder are removed first, and
// in each folder behind a link as the run comes to write into it.
class ExtractionRun {
public:
    ExtractionRun(std::string extractFolder, std::size_t parallel, PercentMeter* percent,
                  StopRequested stop = {}, KeyWrittenFiles keyed = KeyWrittenFiles::No);
    // Waits for the archives still being written.
    ~ExtractionRun();
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // Once stop answers true, the entry being written is given up (it comes back from finish()
    // with kExtractionStopped; its file keeps what it held) and no further entry is started.
    // Opens `archivePath` and prepares its entries. Throws (ending the run) when the archive is
    // missing, empty or not an archive, the extract folder is missing, or a folder cannot be
    // created. Entries whose names would lead outside the extract folder are passed over; they
    // come back from finish() as failures, as do entries that cannot be read or written.
    void add(const std::string& archivePath);
    // Waits for every archive added so far; an archive is released as soon as it is unpacked.
    // Returns the entries of the run that were passed over or could not be written, each with its
    // cause.
    std::vector<Outcome> finish();
    // With KeyWrittenFiles::Yes, the keys of the files written whole so far (complete once
    // finish() has returned); empty otherwise.
    WrittenKeys writtenKeys() const;

    static std::size_t DefaultParallel();

private:
    struct Planned {
        std::uint64_t index;
        std::string destination;  // full path
        std::string keyPath;      // below the extract folder, as WrittenKeys holds it
        ZipEntryInfo info;
    };
    struct Job {
        std::set<std::string> files;  // destinations written, relative, as SameFileKey gives them
        std::future<std::vector<Outcome>> done;  // the entries that failed
    };

    void waitForConflicts(const std::set<std::string>& touched);
    void collect(Job& job);
    void ensureFolders(const std::vector<std::string>& parts, std::size_t count);

    std::string folder_;
    std::size_t parallel_;
    PercentMeter* percent_;
    StopRequested stop_;
    bool cleaned_ = false;
    std::vector<Job> jobs_;
    std::set<std::string> verifiedFolders_;  // relative, already made
    std::vector<Outcome> failures_;
    KeyWrittenFiles keyed_;
    mutable std::mutex keysMutex_;
    WrittenKeys keys_;  // filled by the threads that write
};

// Writes one entry's data to `destination` through a temporary file beside it, which replaces
// the destination only when the data were read whole and correct and written whole. On failure
// the temporary file is removed, the destination keeps what it held, and the failure comes back
// with its cause (EntryNotExtracted). A stop between two blocks fails it the same way.
// With `writtenKey`, the bytes are hashed as they are written and, on success, it receives their
// addon key: every write was checked whole, and the file held exactly the entry's stated size
// once closed, so the key is that of the file put in place.
Outcome ExtractEntry(const ZipReader& reader, std::uint64_t index, const ZipEntryInfo& info,
                     const std::string& destination, PercentMeter* percent, const StopRequested& stop = {},
                     std::string* writtenKey = nullptr);

}  // namespace quorvel
