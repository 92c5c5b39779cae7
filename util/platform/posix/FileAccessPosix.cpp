/*
 * Thin POSIX wrappers for file I/O that report failures as errno values: opens give an OpenedFile
 * holding the descriptor or the error, and reads and writes retry when a signal interrupts them.
 */
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileAccess.h"

namespace quorvel {

namespace {
// errno is read right after the failed call, before anything else can change it.
OpenedFile Opened(int fd) { return fd >= 0 ? OpenedFile{UniqueFd(fd), 0} : OpenedFile{UniqueFd(), errno}; }
}  // namespace

OpenedFile OpenForReading(const std::string& path) { return Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

OpenedFile OpenForWriting(const std::string& path, bool truncate) {
    // The 0666 mode is narrowed by the process umask.
    return Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666));
}

// mkostemp replaces the template's trailing XXXXXX in place, so the caller's string ends up
// holding the created name.
OpenedFile CreateUniqueFile(std::string& pathTemplate) { return Opened(::mkostemp(pathTemplate.data(), O_CLOEXEC)); }

std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, int& error) {
    while (true) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        // Zero means the offset is at or past the end of the file; a short count is returned as it
        // is.
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        error = errno;
        return -1;
    }
}

int WriteAll(int fd, const void* data, std::size_t size) {
    auto bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write of zero bytes would loop forever, so it is reported as a full disk.
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::int64_t SizeOfOpenFile(int fd, int& error) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) return st.st_size;
    error = errno;
    return -1;
}

int ResizeOpenFile(int fd, std::int64_t size) {
    // After the resize the offset moves to the new end, so the next write continues there.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::lseek(fd, 0, SEEK_END) >= 0 ? 0 : errno;
}

int SetOpenFileTimes(int fd, std::int64_t accessed, std::int64_t modified) {
    // The times are whole seconds; the nanosecond parts are set to zero.
    const timespec times[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(modified), 0}};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

}  // namespace quorvel
