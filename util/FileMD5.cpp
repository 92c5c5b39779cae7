#include "util/FileMD5.h"

#ifndef _WIN32  // Windows reads and hashes the file in util/platform/windows
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/Errors.h"
#include "util/UniqueFd.h"

namespace quorvel {

namespace {

constexpr std::size_t kReadBuffer = 128 * 1024;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

[[noreturn]] void FailOpen(const std::string& path, int code) { throw Error(FileOpenErrorMessage(path, code)); }

}  // namespace

std::string FileMD5Hex(const std::string& path) {
    const std::atomic<bool> never{false};
    return FileMD5Hex(path, never);
}

std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel) {
    // O_NONBLOCK keeps a pipe or device of an addon's name from hanging the open; such entries are
    // refused below, as they have no content of their own to hash.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) FailOpen(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) FailOpen(path, errno);
    if (S_ISDIR(st.st_mode)) FailOpen(path, EISDIR);
    if (!S_ISREG(st.st_mode)) FailOpen(path, EINVAL);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) throw Error("MD5 is not available");

    std::vector<unsigned char> buffer(kReadBuffer);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) throw Error("cancelled");
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError();
        }
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        key.push_back(kHex[digest[i] >> 4]);
        key.push_back(kHex[digest[i] & 0x0F]);
    }
    return key;
}

}  // namespace quorvel
#endif
