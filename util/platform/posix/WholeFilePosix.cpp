/*
 * Reads and replaces small files whole: a read first checks that the file is regular and within
 * the limit, and a write goes to a temporary file beside the target, which is then renamed over
 * it.
 */
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileOps.h"
#include "util/UniqueFd.h"
#include "util/WholeFile.h"

namespace quorvel {

namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as a failure, so the loop cannot spin.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& data) {
    // O_NONBLOCK keeps the open from blocking on a FIFO, which the S_ISREG check then refuses.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) return false;
    // Sized from fstat; if the file shrinks meanwhile, read returns 0 early and the call fails.
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    // The process id keeps two processes from sharing one temporary file: cache.bin becomes
    // cache.bin.4242.tmp.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return false;
    const bool written = WriteAll(fd.get(), data);
    // close is checked because a write error can surface only then; release hands the descriptor
    // over so that UniqueFd does not close it again.
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed || MoveReplacing(temporary, path) != 0) {
        RemoveFile(temporary);
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& folder) {
    // The search starts at 1 to skip a leading slash, so /a/b makes /a and then /a/b; EEXIST lets
    // existing levels pass.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace quorvel
