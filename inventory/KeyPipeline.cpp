#include "inventory/KeyPipeline.h"

#include <algorithm>

#include "util/FileMD5.h"

namespace quorvel {

KeyPipeline::KeyPipeline(std::vector<std::string> paths, unsigned workers, std::size_t ahead)
    : paths_(std::move(paths)), ahead_(std::max<std::size_t>(ahead, 1)), slots_(paths_.size()) {
    workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(std::max<std::size_t>(paths_.size(), 1)));
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

KeyPipeline::~KeyPipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : workers_) t.join();
}

unsigned KeyPipeline::DefaultWorkers() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

void KeyPipeline::work() {
    for (;;) {
        std::size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || next_ >= paths_.size() || next_ < taken_ + ahead_; });
            if (stop_ || next_ >= paths_.size()) return;
            index = next_++;
        }
        Slot result;
        try {
            result.key = FileMD5Hex(paths_[index], stop_);
        } catch (...) {
            result.error = std::current_exception();
        }
        result.done = true;
        {
            std::lock_guard lock(mutex_);
            slots_[index] = std::move(result);
        }
        changed_.notify_all();
    }
}

bool KeyPipeline::ready(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return slots_.at(index).done;
}

void KeyPipeline::wait(std::size_t index) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slots_.at(index).done; });
}

std::string KeyPipeline::take(std::size_t index) {
    Slot result;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_.at(index).done; });
        result = std::move(slots_[index]);
        slots_[index] = Slot{true, {}, {}};
        taken_ = std::max(taken_, index + 1);
    }
    changed_.notify_all();
    if (result.error) std::rethrow_exception(result.error);
    return std::move(result.key);
}

}  // namespace quorvel
