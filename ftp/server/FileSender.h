#pragma once
// Streams a file from disk to a data connection without reading it into memory.
#include <chrono>
#include <cstdint>

#include "ftp/server/Socket.h"

namespace quorvel::ftpserver {

// From `offset` to the end of the file. False when the peer went away, the stop signal came,
// or nothing could be sent for `timeout`.
bool SendFileFrom(int socket, int file, std::uint64_t offset, const StopSignal& stop,
                  std::chrono::milliseconds timeout);

}  // namespace quorvel::ftpserver
