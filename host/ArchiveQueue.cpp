/*
 * Writes zip archives on std::async threads while keeping their completion in request order. add
 * queues a Job and, for a path not yet asked for, starts a task that takes one of the Slots, then
 * either keeps an existing archive that passes ArchiveMatches or writes a new one under a hidden
 * temporary name. finishOldest takes the front job's result and moves its temporary file over the
 * real path. Every task reads the shared cancel_ flag and the progress meter. The destructor
 * raises the flag, waits for each task and removes the temporary files that are left.
 */
#include "host/ArchiveQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "host/KeptArchives.h"
#include "util/Errors.h"
#include "util/FileOps.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// Hidden, so that the upload listing and a later emptying pass over it; unique within the run.
std::string TemporaryBeside(const std::string& path, unsigned serial) {
    // cut stops just past the last separator: "out/a.zip" gives "out/.a.zip.1234-1.part" with
    // process id 1234 and serial 1.
    std::size_t cut = path.size();
    while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
    const std::string folder = path.substr(0, cut), name = path.substr(cut);
    return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".part";
}

}  // namespace

// slots_ is built from the clamped parallel_, which works because parallel_ is declared before
// slots_.
ArchiveQueue::ArchiveQueue(std::size_t parallel, PercentMeter* percent)
    : parallel_(std::clamp<std::size_t>(parallel, 1, 64)),
      percent_(percent),
      slots_(parallel_) {}

ArchiveQueue::~ArchiveQueue() {
    // Set before the waits, so queued tasks return as soon as they get a slot, and running writes
    // see it through their cancel pointer.
    cancel_ = true;
    for (auto& job : jobs_) {
        if (job.done.valid()) job.done.wait();
        if (!job.temporary.empty()) RemoveFile(job.temporary);
    }
}

std::size_t ArchiveQueue::DefaultParallel() {
    // hardware_concurrency may return 0, and the clamp turns that into 1.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void ArchiveQueue::add(const std::string& path, std::vector<ZipInput> inputs, KeepCheck keep) {
    Job job{path, {}, {}};
    // A repeated path gets a job with no temporary name and no future, which finishOldest just
    // pops.
    if (asked_.insert(path).second) {
        job.temporary = TemporaryBeside(path, ++serial_);
        job.done = std::async(std::launch::async,
                              [this, temporary = job.temporary, path, inputs = std::move(inputs), keep] {
                                  // Blocks until a slot is free; Release gives it back on every
                                  // exit, exceptions included.
                                  slots_.acquire();
                                  struct Release {
                                      Slots& s;
                                      ~Release() { s.release(); }
                                  } release{slots_};
                                  if (cancel_) return false;
                                  if (keep != KeepCheck::None &&
                                      ArchiveMatches(path, inputs, keep == KeepCheck::Full)) {
                                      if (percent_) percent_->store(100, std::memory_order_relaxed);
                                      // Returning false tells finishOldest that there is nothing
                                      // to rename and the kept archive stays.
                                      return false;
                                  }
                                  WriteZipArchive(temporary, inputs, {percent_, &cancel_, path});
                                  SetHidden(temporary, true);  // it may wait for older archives
                                  return true;
                              });
    }
    jobs_.push_back(std::move(job));
}

void ArchiveQueue::finishOldest() {
    Job& job = jobs_.front();
    // get() rethrows the task's failure before pop_front, so the job stays queued for the
    // destructor to clean up.
    const bool written = job.done.valid() && job.done.get();  // rethrows; the destructor removes what is left
    if (written) {
        // Over an older archive of the same name, which a plain rename refuses on Windows.
        SetHidden(job.temporary, false);  // the attribute would move with it
        // On failure the job stays at the front, and the destructor later removes its temporary
        // file.
        if (const int code = MoveReplacing(job.temporary, job.path); code != 0)
            throw Error("Cannot create file \"" + job.path + "\". " + SystemErrorText(code));
    }
    jobs_.pop_front();
}

}  // namespace quorvel
