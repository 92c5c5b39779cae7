#pragma once
// The one place the network layer takes Asio from (standalone, header-only), with the names
// both engines use.
#include <asio.hpp>
#include <chrono>

namespace quorvel::net {

using Tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
using ErrorCode = asio::error_code;

}  // namespace quorvel::net
