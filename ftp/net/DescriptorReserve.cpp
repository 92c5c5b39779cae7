#include "ftp/net/DescriptorReserve.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvel::net {

// Windows has no per-process descriptor table to run out of: sockets are handles that the system
// hands out while it has memory, so the reserve holds nothing there.
#ifdef _WIN32
void DescriptorReserve::take() {}
void DescriptorReserve::release() {}
#else
void DescriptorReserve::take() {
    if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void DescriptorReserve::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
#endif

}  // namespace quorvel::net
