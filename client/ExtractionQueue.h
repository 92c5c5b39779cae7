#pragma once
// Archives unpacked as they arrive: a sync hands each archive over the moment its download ends
// and goes on with the next download while a thread of the queue opens the archive and the
// extraction run writes its files. Every file written is keyed as it is written, so checking it
// against the host's key needs no second read.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/Extract.h"
#include "util/Outcome.h"

namespace quorvel {

class ExtractionQueue {
public:
    // Once `stop` answers true, the file being written is given up and no further archive or
    // entry is started (see ExtractionRun).
    ExtractionQueue(std::string extractFolder, StopRequested stop);
    // Takes no more archives and waits for those under way.
    ~ExtractionQueue();
    ExtractionQueue(const ExtractionQueue&) = delete;
    ExtractionQueue& operator=(const ExtractionQueue&) = delete;

    // Unpacks `archivePath`, the archive of the mismatch list's item `item`, after the archives
    // added before it (a later archive wins a file both write). Returns at once.
    void add(std::string item, std::string archivePath);

    struct ArchiveFailure {
        std::string item;
        Outcome failure;  // "Extract the Zip's" with the cause: the archive could not be opened
    };
    struct Result {
        std::vector<Outcome> entries;          // entries passed over or not written (EntryNotExtracted)
        std::vector<ArchiveFailure> archives;  // archives none of whose entries were written
        WrittenKeys keys;                      // the files written whole
    };
    // Waits for every archive added; once.
    Result finish();

private:
    struct Pending {
        std::string item, archivePath;
    };
    void work();
    void close();

    ExtractionRun run_;  // used by the queue's thread alone until it has ended
    StopRequested stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_;
    bool closed_ = false;
    std::vector<ArchiveFailure> archiveFailures_;  // the queue's thread's until it has ended
    std::thread worker_;  // last: it starts once everything it uses is there
};

}  // namespace quorvel
