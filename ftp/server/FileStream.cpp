/*
 * Takes ownership of an open descriptor and records its size once, at construction.
 */
#include "ftp/server/FileStream.h"

#include <algorithm>

#include "util/FileAccess.h"

namespace quorvel::ftpserver {

FileStream::FileStream(UniqueFd fd) : fd_(std::move(fd)) {
    int error = 0;
    // A missing descriptor or a negative (failed) size gives zero.
    if (fd_) size_ = static_cast<std::uint64_t>(std::max<std::int64_t>(SizeOfOpenFile(fd_.get(), error), 0));
}

}  // namespace quorvel::ftpserver
