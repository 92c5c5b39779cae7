#include "ftp/net/FileSend.h"

#include <cerrno>
#include <string_view>
#include <sys/sendfile.h>
#include <unistd.h>
#include <vector>

namespace quorvel::net {

namespace {

// A reader that keeps up lets one call run until its whole count is sent, holding the loop's
// thread: small calls keep the control connections on that thread answered promptly.
constexpr std::size_t kChunk = 256 << 10;
// After this many bytes in a row the transfer lets other connections on the same thread go
// first, so that one fast reader never starves the rest.
constexpr std::size_t kFairShare = 1 << 20;

// Plain reads and writes, for files whose file system has no sendfile.
Task<bool> CopyFrom(Tcp::socket& socket, int file, off_t at, Milliseconds stall) {
    std::vector<char> block(256 * 1024);
    while (true) {
        const ssize_t got = ::pread(file, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) co_return false;
        if (got == 0) co_return true;
        const bool sent = co_await WriteAll(socket, std::string_view(block.data(), static_cast<std::size_t>(got)), stall);
        if (!sent) co_return false;
        at += got;
    }
}

}  // namespace

Task<bool> SendFile(Tcp::socket& socket, int file, std::uint64_t offset, Milliseconds stall) {
    socket.non_blocking(true);
    off_t at = static_cast<off_t>(offset);
    std::size_t sinceYield = 0;
    while (true) {
        const ssize_t n = ::sendfile(socket.native_handle(), file, &at, kChunk);
        if (n > 0) {
            sinceYield += static_cast<std::size_t>(n);
            if (sinceYield >= kFairShare) {
                sinceYield = 0;
                co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            }
            continue;
        }
        if (n == 0) co_return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            sinceYield = 0;
            const Wait writable = co_await WaitWritable(socket, stall);
            if (writable != Wait::Done) co_return false;
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            const bool copied = co_await CopyFrom(socket, file, at, stall);
            co_return copied;
        }
        co_return false;
    }
}

}  // namespace quorvel::net
