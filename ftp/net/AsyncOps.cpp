/*
 * Bounds each Asio socket operation with a timer: Within races the operation against a
 * steady_timer on the coroutine's own executor and gives nothing when the timer wins. Each public
 * wait wraps one operation and turns the outcome into an optional count, a Wait value or an error
 * code, so callers see no exception for an ordinary network failure. WriteAll applies its limit to
 * each partial write, not to the whole transfer.
 */
#include "ftp/net/AsyncOps.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <tuple>
#include <variant>

namespace quorvel::net {

namespace {

using namespace asio::experimental::awaitable_operators;

// Operations complete with their error code instead of throwing, so that a failure ends the
// race with the timer at once instead of waiting for the timer.
constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);

// `operation`, or nothing once `limit` has passed (the operation is then cancelled).
template <typename T>
Task<std::optional<T>> Within(Task<T> operation, Milliseconds limit) {
    // A limit of zero or less runs the operation with no timer at all.
    if (limit.count() <= 0) {
        T result = co_await std::move(operation);
        co_return result;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // The || operator ends with whichever side completes first and cancels the other; index 0 of
    // the resulting variant holds the operation's own result.
    auto first = co_await (std::move(operation) || timer.async_wait(kNoThrow));
    if (first.index() == 0) co_return std::get<0>(std::move(first));
    co_return std::nullopt;
}

}  // namespace

Task<std::optional<std::size_t>> ReadSome(Tcp::socket& socket, char* buffer, std::size_t size, Milliseconds limit,
                                          bool* timedOut) {
    if (timedOut) *timedOut = false;
    const auto result = co_await Within(socket.async_read_some(asio::buffer(buffer, size), kNoThrow), limit);
    if (!result) {
        if (timedOut) *timedOut = true;
        co_return std::nullopt;
    }
    const auto [error, count] = *result;
    // End of stream is a normal completion, given as a count of 0; any other error gives nothing
    // with timedOut left false.
    if (error == asio::error::eof) co_return std::size_t{0};
    if (error) co_return std::nullopt;
    co_return count;
}

Task<bool> WriteAll(Tcp::socket& socket, std::string_view bytes, Milliseconds limit) {
    while (!bytes.empty()) {
        // Each write_some gets its own limit, so a slow peer that keeps taking a little at a time
        // never times out; only a pause of `limit` with nothing moved does.
        const auto result =
            co_await Within(socket.async_write_some(asio::buffer(bytes.data(), bytes.size()), kNoThrow), limit);
        if (!result) co_return false;
        const auto [error, count] = *result;
        if (error) co_return false;
        bytes.remove_prefix(count);
    }
    co_return true;
}

Task<Wait> Accept(Tcp::acceptor& acceptor, Tcp::socket& into, Milliseconds limit) {
    const auto result = co_await Within(acceptor.async_accept(into, kNoThrow), limit);
    if (!result) co_return Wait::TimedOut;
    co_return std::get<0>(*result) ? Wait::Failed : Wait::Done;
}

Task<ErrorCode> Connect(Tcp::socket& socket, const Tcp::endpoint& target, Milliseconds limit) {
    const auto result = co_await Within(socket.async_connect(target, kNoThrow), limit);
    if (!result) co_return asio::error::timed_out;
    co_return std::get<0>(*result);
}

Task<Wait> WaitWritable(Tcp::socket& socket, Milliseconds limit) {
    const auto result = co_await Within(socket.async_wait(Tcp::socket::wait_write, kNoThrow), limit);
    if (!result) co_return Wait::TimedOut;
    co_return std::get<0>(*result) ? Wait::Failed : Wait::Done;
}

Task<void> Pause(Milliseconds limit) {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    co_await timer.async_wait(kNoThrow);
}

}  // namespace quorvel::net
