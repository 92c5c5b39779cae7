/*
 * Sets an entry's access and modification times through a descriptor opened once in the
 * constructor; creation times cannot be set here.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "util/EntryTimes.h"
#include "util/UniqueFd.h"

namespace quorvel {

struct EntryTimesWriter::Native {
    UniqueFd fd;
};

EntryTimesWriter::EntryTimesWriter(const std::string& path) : native_(std::make_unique<Native>()) {
    // O_NONBLOCK keeps the open from hanging on a FIFO or device, and O_NOCTTY keeps a terminal
    // from becoming the controlling one; read-only access is all futimens needs from the
    // descriptor.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    // A non-folder without the owner's write bit is dropped, so the writer tests false and its
    // times are left alone.
    if (fd && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) fd.reset();
    native_->fd = std::move(fd);
}

EntryTimesWriter::~EntryTimesWriter() = default;

EntryTimesWriter::operator bool() const { return static_cast<bool>(native_->fd); }

bool EntryTimesWriter::CanSetCreation() { return false; }

bool EntryTimesWriter::set(const FileTime* created, const FileTime* accessed, const FileTime* modified) {
    // A creation time makes the whole call fail, and the other times are then not set either.
    if (created) return false;
    // The times not given stay (UTIME_OMIT).
    std::timespec times[2];
    times[0] = accessed ? UnixFromFileTime(*accessed) : std::timespec{0, UTIME_OMIT};
    times[1] = modified ? UnixFromFileTime(*modified) : std::timespec{0, UTIME_OMIT};
    return ::futimens(native_->fd.get(), times) == 0;
}

std::optional<FileTime> EntryTimesWriter::modified() const {
    struct stat st {};
    if (::fstat(native_->fd.get(), &st) != 0) return std::nullopt;
    // st_mtim keeps the nanoseconds of the modification time.
    return FileTimeFromUnix(st.st_mtim);
}

}  // namespace quorvel
