#include "ftp/server/FileStream.h"

#include <sys/stat.h>

namespace quorvel::ftpserver {

FileStream::FileStream(UniqueFd fd) : fd_(std::move(fd)) {
    struct stat st {};
    if (fd_ && ::fstat(fd_.get(), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
}

}  // namespace quorvel::ftpserver
