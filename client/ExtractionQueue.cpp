#include "client/ExtractionQueue.h"

#include <exception>
#include <utility>

namespace quorvel {

ExtractionQueue::ExtractionQueue(std::string extractFolder, StopRequested stop)
    : run_(std::move(extractFolder), ExtractionRun::DefaultParallel(), nullptr, stop, KeyWrittenFiles::Yes),
      stop_(std::move(stop)),
      worker_([this] { work(); }) {}

ExtractionQueue::~ExtractionQueue() { close(); }

void ExtractionQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void ExtractionQueue::add(std::string item, std::string archivePath) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(item), std::move(archivePath)});
    }
    changed_.notify_one();
}

ExtractionQueue::Result ExtractionQueue::finish() {
    close();
    std::vector<Outcome> entries = run_.finish();
    return {std::move(entries), std::exchange(archiveFailures_, {}), run_.writtenKeys()};
}

void ExtractionQueue::work() {
    for (;;) {
        Pending next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return closed_ || !pending_.empty(); });
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        if (stop_ && stop_()) continue;  // what is left is not started
        // Opening the archive and making its folders happen here; its files are written on the
        // run's own threads, several archives at once where they touch different files.
        try {
            run_.add(next.archivePath);
        } catch (const std::exception& e) {
            archiveFailures_.push_back({next.item, Outcome::Failure("Extract the Zip's", e.what())});
        }
    }
}

}  // namespace quorvel
