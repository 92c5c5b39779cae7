#pragma once
// Computes the addon keys of a list of files on a few worker threads, a bounded distance ahead
// of the reader, who takes the keys strictly in list order. Memory stays a read buffer per
// worker whatever the file sizes; stopping (destruction) cancels reads in progress.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

class KeyPipeline {
public:
    KeyPipeline(std::vector<std::string> paths, unsigned workers, std::size_t ahead);
    ~KeyPipeline();
    KeyPipeline(const KeyPipeline&) = delete;
    KeyPipeline& operator=(const KeyPipeline&) = delete;

    bool ready(std::size_t index) const;
    void wait(std::size_t index) const;
    // The key of file `index` (waiting for it), or the failure of its hashing rethrown.
    // Taking index i lets the workers move on to index i + ahead.
    std::string take(std::size_t index);

    // A sensible number of workers on this machine: one per core, at most four.
    static unsigned DefaultWorkers();

private:
    struct Slot {
        bool done = false;
        std::string key;
        std::exception_ptr error;
    };
    void work();

    const std::vector<std::string> paths_;
    const std::size_t ahead_;
    std::vector<Slot> slots_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t next_ = 0;   // next file a worker picks up
    std::size_t taken_ = 0;  // files the reader has taken
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

}  // namespace quorvel
