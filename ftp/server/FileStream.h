#pragma once
// An open file handed from a handler to the server, which reads it (a download or a checksum)
// and closes it when done.
#include <cstdint>

#include "util/UniqueFd.h"

namespace quorvel::ftpserver {

class FileStream {
public:
    explicit FileStream(UniqueFd fd);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int fd() const { return fd_.get(); }
    std::uint64_t size() const { return size_; }  // at the time of opening

private:
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

}  // namespace quorvel::ftpserver
