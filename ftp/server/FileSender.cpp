#include "ftp/server/FileSender.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <vector>

namespace quorvel::ftpserver {

namespace {

constexpr std::size_t kChunk = 16 << 20;
// The socket blocks in the kernel's sendfile (as few wake-ups as a transfer can have), but
// never longer than this at a time, so that a stop or a stalled client is noticed.
constexpr auto kSliceWait = std::chrono::milliseconds(250);

void BlockInSlices(int socket) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    timeval slice{0, static_cast<suseconds_t>(std::chrono::microseconds(kSliceWait).count())};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
}

// Plain reads and writes, for files whose file system has no sendfile.
bool CopyFrom(int socket, int file, off_t at, const StopSignal& stop, std::chrono::milliseconds timeout) {
    SetNonBlocking(socket);
    std::vector<char> block(256 * 1024);
    while (!stop.raised()) {
        const ssize_t got = ::pread(file, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!SendAll(socket, std::string_view(block.data(), static_cast<std::size_t>(got)), stop, timeout))
            return false;
        at += got;
    }
    return false;
}

}  // namespace

bool SendFileFrom(int socket, int file, std::uint64_t offset, const StopSignal& stop,
                  std::chrono::milliseconds timeout) {
    BlockInSlices(socket);
    off_t at = static_cast<off_t>(offset);
    auto lastProgress = std::chrono::steady_clock::now();
    while (!stop.raised()) {
        const ssize_t n = ::sendfile(socket, file, &at, kChunk);
        if (n > 0) {
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (timeout.count() > 0 && std::chrono::steady_clock::now() - lastProgress > timeout) return false;
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) return CopyFrom(socket, file, at, stop, timeout);
        return false;
    }
    return false;
}

}  // namespace quorvel::ftpserver
