#include "ftp/net/DescriptorReserve.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::net {

void DescriptorReserve::take() {
    if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void DescriptorReserve::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace quorvel::net
