#pragma once
// Archives written on worker threads, several at once, and put in place one by one in the order
// they were asked for, so that whoever waits sees them complete in that order.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/ZipWriter.h"

namespace quorvel {

// Whether an archive already at the path may stay instead of being written again.
enum class KeepCheck {
    None,     // always written
    Full,     // kept when it holds exactly the files asked for and every entry checks against its CRC
    Entries,  // the archive is known to be as this program wrote it: kept when it holds exactly
              // the files asked for, without reading its data
};

class ArchiveQueue {
public:
    // `parallel`: archives written at the same time; `percent`: progress of the latest one.
    ArchiveQueue(std::size_t parallel, PercentMeter* percent);
    // Stops unfinished archives and waits for them; none of them appears under its name.
    ~ArchiveQueue();
    ArchiveQueue(const ArchiveQueue&) = delete;
    ArchiveQueue& operator=(const ArchiveQueue&) = delete;

    // Starts writing `path` from `inputs` under a temporary name beside it. A path asked for
    // again in the same queue is not written twice: the first archive already holds its files.
    // An archive already at `path` that passes `keep` is kept as it is instead.
    void add(const std::string& path, std::vector<ZipInput> inputs, KeepCheck keep = KeepCheck::None);
    std::size_t pending() const { return jobs_.size(); }
    // Waits for the oldest archive and renames it into place; throws its failure.
    void finishOldest();

    // How many archives are worth writing at once on this machine.
    static std::size_t DefaultParallel();
    // Archives asked for ahead of the oldest unfinished one.
    std::size_t lookahead() const { return 4 * parallel_; }

private:
    // Places for archives being written at once. A mutex and a condition variable rather than
    // std::counting_semaphore: where the system offers no futex (mingw-w64 on Windows), that
    // semaphore's wait can miss a release and sleep for ever, leaving a pack hanging.
    class Slots {
    public:
        explicit Slots(std::size_t count) : free_(count) {}
        void acquire() {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [this] { return free_ > 0; });
            --free_;
        }
        void release() {
            {
                std::lock_guard lock(mutex_);
                ++free_;
            }
            freed_.notify_one();
        }

    private:
        std::mutex mutex_;
        std::condition_variable freed_;
        std::size_t free_;
    };

    struct Job {
        std::string path, temporary;  // temporary empty: nothing to write
        std::future<bool> done;  // true once a new archive stands under the temporary name
    };

    std::size_t parallel_;
    PercentMeter* percent_;
    std::atomic<bool> cancel_{false};
    Slots slots_;
    std::deque<Job> jobs_;
    std::set<std::string> asked_;
    unsigned serial_ = 0;
};

}  // namespace quorvel
