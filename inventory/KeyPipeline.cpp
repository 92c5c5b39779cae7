/*
 * Computes the keys of a fixed list of files on worker threads while one reader takes them in
 * index order. Workers claim indices through next_, fill slots_ under the mutex, and stop claiming
 * once they run ahead_ past taken_. A failure is kept in its slot and rethrown to the reader.
 */
#include "inventory/KeyPipeline.h"

#include <algorithm>
#include <optional>

#include "inventory/KeyCache.h"

namespace quorvel {

namespace {

// A waiting reader hears of finished files after this many small ones, or after a large one.
constexpr std::size_t kAnnounceEvery = 64;
// Hashing 1 MiB or more counts as large; a key from the cache never does.
constexpr std::uint64_t kLargeFile = 1024 * 1024;

}  // namespace

// ahead_ is at least 1, so workers can always claim a file. An empty cache becomes null, which
// spares the fact lookups.
KeyPipeline::KeyPipeline(std::vector<std::string> paths, unsigned workers, std::size_t ahead, const KeyCache* known)
    : paths_(std::move(paths)),
      ahead_(std::max<std::size_t>(ahead, 1)),
      known_(known && known->size() > 0 ? known : nullptr),
      slots_(paths_.size()) {
    // There are never more threads than files: 4 requested with 2 paths start 2.
    workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(std::max<std::size_t>(paths_.size(), 1)));
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// stop_ is set under the lock so that the wait predicates of the sleeping workers see it before
// the threads are joined.
KeyPipeline::~KeyPipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workersWake_.notify_all();
    readerWakes_.notify_all();
    for (auto& t : workers_) t.join();
}

// hardware_concurrency gives 0 when it is unknown, which the clamp turns into 1.
unsigned KeyPipeline::DefaultWorkers() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

KeyPipeline::Keyed KeyPipeline::compute(std::size_t index, FileHasher& hasher) const {
    const std::string& path = paths_[index];
    // The cache is used only when the file's facts can be read and match the recorded ones
    // exactly.
    if (known_) {
        if (const auto facts = FileFactsOf(path))
            if (const std::string* key = known_->find(path, *facts)) return {*key, *facts, true};
    }
    HashedFile hashed = hasher.hash(path, stop_);
    return {std::move(hashed.key), hashed.facts, false};
}

void KeyPipeline::work() {
    std::optional<FileHasher> hasher;
    std::size_t unannounced = 0;
    // Wakes the reader only when it waits and some finished files are still unreported.
    const auto announce = [&] {
        if (unannounced > 0 && readerWaiting_) readerWakes_.notify_all();
        unannounced = 0;
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_ || next_ >= paths_.size()) break;
        // With taken_ 10 and ahead_ 512, index 522 waits until the reader takes more.
        if (next_ >= taken_ + ahead_) {
            announce();
            ++workersWaiting_;
            workersWake_.wait(lock, [&] { return stop_ || next_ >= paths_.size() || next_ < taken_ + ahead_; });
            --workersWaiting_;
            continue;
        }
        const std::size_t index = next_++;
        // The lock is dropped while hashing so that other workers and the reader can go on.
        lock.unlock();
        Slot slot;
        try {
            if (!hasher) hasher.emplace();
            slot.result = compute(index, *hasher);
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.done = true;
        const bool urgent = slot.error || (!slot.result.fromCache && slot.result.facts.size >= kLargeFile);
        lock.lock();
        slots_[index] = std::move(slot);
        ++unannounced;
        if (urgent || unannounced >= kAnnounceEvery) announce();
    }
    announce();
}

void KeyPipeline::waitLocked(std::unique_lock<std::mutex>& lock, std::size_t index) const {
    // The loop covers spurious wakeups and wakes that come for other slots.
    while (!slots_.at(index).done) {
        readerWaiting_ = true;
        readerWakes_.wait(lock);
    }
    readerWaiting_ = false;
}

bool KeyPipeline::ready(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return slots_.at(index).done;
}

void KeyPipeline::wait(std::size_t index) const {
    std::unique_lock lock(mutex_);
    waitLocked(lock, index);
}

KeyPipeline::Keyed KeyPipeline::takeKeyed(std::size_t index) {
    Slot slot;
    {
        std::unique_lock lock(mutex_);
        waitLocked(lock, index);
        slot = std::move(slots_[index]);
        // The slot stays done with an empty result, so ready keeps reporting true after the take.
        slots_[index] = Slot{true, {}, {}};
        taken_ = std::max(taken_, index + 1);
        // Workers held back by the distance ahead resume once a quarter of it is free again.
        if (workersWaiting_ > 0 && taken_ + ahead_ >= next_ + std::max<std::size_t>(1, ahead_ / 4))
            workersWake_.notify_all();
    }
    // A worker's exception reaches the reader's thread here, once its turn in index order comes.
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(slot.result);
}

}  // namespace quorvel
