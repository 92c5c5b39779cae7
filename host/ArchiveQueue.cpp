#include "host/ArchiveQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "host/KeptArchives.h"
#include "util/Errors.h"

namespace quorvel {

namespace {

// Hidden, so that the upload listing and a later emptying pass over it; unique within the run.
std::string TemporaryBeside(const std::string& path, unsigned serial) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".part";
}

}  // namespace

ArchiveQueue::ArchiveQueue(std::size_t parallel, std::atomic<int>* percent)
    : parallel_(std::clamp<std::size_t>(parallel, 1, 64)),
      percent_(percent),
      slots_(static_cast<std::ptrdiff_t>(parallel_)) {}

ArchiveQueue::~ArchiveQueue() {
    cancel_ = true;
    for (auto& job : jobs_) {
        if (job.done.valid()) job.done.wait();
        if (!job.temporary.empty()) std::remove(job.temporary.c_str());
    }
}

std::size_t ArchiveQueue::DefaultParallel() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void ArchiveQueue::add(const std::string& path, std::vector<ZipInput> inputs, bool keepIfMatching) {
    Job job{path, {}, {}};
    if (asked_.insert(path).second) {
        job.temporary = TemporaryBeside(path, ++serial_);
        job.done = std::async(std::launch::async,
                              [this, temporary = job.temporary, path, inputs = std::move(inputs), keepIfMatching] {
                                  slots_.acquire();
                                  struct Release {
                                      std::counting_semaphore<64>& s;
                                      ~Release() { s.release(); }
                                  } release{slots_};
                                  if (cancel_) return false;
                                  if (keepIfMatching && ArchiveMatches(path, inputs)) {
                                      if (percent_) percent_->store(100, std::memory_order_relaxed);
                                      return false;
                                  }
                                  WriteZipArchive(temporary, inputs, {percent_, &cancel_, path});
                                  return true;
                              });
    }
    jobs_.push_back(std::move(job));
}

void ArchiveQueue::finishOldest() {
    Job& job = jobs_.front();
    const bool written = job.done.valid() && job.done.get();  // rethrows; the destructor removes what is left
    if (written) {
        if (std::rename(job.temporary.c_str(), job.path.c_str()) != 0)
            throw Error("Cannot create file \"" + job.path + "\". " + std::strerror(errno));
    }
    jobs_.pop_front();
}

}  // namespace quorvel
