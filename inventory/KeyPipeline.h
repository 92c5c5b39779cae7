#pragma once
// Computes the addon keys of a list of files on a few worker threads, a bounded distance ahead
// of the reader, who takes the keys strictly in list order. Memory stays a read buffer per
// worker whatever the file sizes; stopping (destruction) cancels reads in progress.
// Workers take files one by one but tell a waiting reader only every few dozen small files (or
// after each large one), so that threads do not hand over every file.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/FileMD5.h"

namespace quorvel {

class KeyCache;

class KeyPipeline {
public:
    struct Keyed {
        std::string key;
        FileFacts facts;
        bool fromCache = false;
    };

    // With `known`, a file whose facts match what the cache recorded is not read.
    KeyPipeline(std::vector<std::string> paths, unsigned workers, std::size_t ahead,
                const KeyCache* known = nullptr);
    ~KeyPipeline();
    KeyPipeline(const KeyPipeline&) = delete;
    KeyPipeline& operator=(const KeyPipeline&) = delete;

    bool ready(std::size_t index) const;
    void wait(std::size_t index) const;
    // The key of file `index` (waiting for it), or the failure of its hashing rethrown.
    // Taking index i lets the workers move on to index i + ahead.
    std::string take(std::size_t index) { return takeKeyed(index).key; }
    Keyed takeKeyed(std::size_t index);
    const std::string& path(std::size_t index) const { return paths_.at(index); }

    // A sensible number of workers on this machine: one per core, at most four.
    static unsigned DefaultWorkers();

private:
    struct Slot {
        bool done = false;
        Keyed result;
        std::exception_ptr error;
    };
    void work();
    Keyed compute(std::size_t index, FileHasher& hasher) const;
    void waitLocked(std::unique_lock<std::mutex>& lock, std::size_t index) const;

    const std::vector<std::string> paths_;
    const std::size_t ahead_;
    const KeyCache* known_;
    std::vector<Slot> slots_;
    mutable std::mutex mutex_;
    mutable std::condition_variable readerWakes_, workersWake_;
    mutable bool readerWaiting_ = false;
    int workersWaiting_ = 0;
    std::size_t next_ = 0;   // next file a worker picks up
    std::size_t taken_ = 0;  // files the reader has taken
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

}  // namespace quorvel
