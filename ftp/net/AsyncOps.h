#pragma once
// The server side of the network layer: waits that never hold a thread, each bounded by a
// deadline. Every operation runs inside a coroutine on the event loop; a limit of zero or
// less means no limit.
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "ftp/net/Asio.h"

namespace quorvel::net {

template <typename T>
using Task = asio::awaitable<T>;

enum class Wait { Done, TimedOut, Failed };

// Some bytes into `buffer`: the count (0 once the peer has closed), or nothing when the wait
// failed or went past `limit` (`timedOut` tells which).
Task<std::optional<std::size_t>> ReadSome(Tcp::socket& socket, char* buffer, std::size_t size, Milliseconds limit,
                                          bool* timedOut = nullptr);
// Every byte of `bytes`; false when the peer went away or nothing moved for `limit`.
Task<bool> WriteAll(Tcp::socket& socket, std::string_view bytes, Milliseconds limit);
// The next connection on `acceptor` within `limit`.
Task<Wait> Accept(Tcp::acceptor& acceptor, Tcp::socket& into, Milliseconds limit);
// Connects `socket` (already open, perhaps bound) to `target` within `limit`; the error when
// it fails.
Task<ErrorCode> Connect(Tcp::socket& socket, const Tcp::endpoint& target, Milliseconds limit);
// Until `socket` can take more bytes.
Task<Wait> WaitWritable(Tcp::socket& socket, Milliseconds limit);
// Waits `limit` without holding a thread.
Task<void> Pause(Milliseconds limit);

// Runs `work` on `workers` (a small pool for blocking work: files, listings, checksums) and
// resumes on the caller's executor with its result or its exception.
template <typename Work>
Task<std::invoke_result_t<Work&>> OnWorker(asio::thread_pool& workers, Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto onWorker = [&work]() -> Task<Result> {
        if constexpr (std::is_void_v<Result>) {
            work();
            co_return;
        } else {
            co_return work();
        }
    };
    // Results are taken into a variable before co_return: this compiler mishandles a co_await
    // inside a larger expression.
    if constexpr (std::is_void_v<Result>) {
        co_await asio::co_spawn(workers, onWorker, asio::use_awaitable);
    } else {
        Result result = co_await asio::co_spawn(workers, onWorker, asio::use_awaitable);
        co_return result;
    }
}

}  // namespace quorvel::net
