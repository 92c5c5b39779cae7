#pragma once
// A file streamed from disk to a connection without reading it into memory and without
// holding a thread while the peer is slow: on Linux the kernel sends straight from the file
// whenever the socket can take more; on Windows blocks are read and written in turn.
#include <cstdint>

#include "ftp/net/AsyncOps.h"

namespace quorvel::net {

// From `offset` to the end of the open file `file`. False when the peer went away or nothing
// could be sent for `stall`.
Task<bool> SendFile(Tcp::socket& socket, int file, std::uint64_t offset, Milliseconds stall);

}  // namespace quorvel::net
