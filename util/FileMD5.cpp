#include "util/FileMD5.h"

#ifndef _WIN32  // Windows reads and hashes the file in util/platform/windows
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/Errors.h"
#include "util/UniqueFd.h"

namespace quorvel {

namespace {

constexpr std::size_t kReadBuffer = 128 * 1024;
// Below this a file is read in one or two calls; read-ahead advice would only cost a call.
constexpr off_t kAdviseFrom = 1024 * 1024;

[[noreturn]] void FailOpen(const std::string& path, int code) { throw Error(FileOpenErrorMessage(path, code)); }

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

FileFacts FactsOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim),
            static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string Hex(const unsigned char* digest, unsigned int length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        key.push_back(kHex[digest[i] >> 4]);
        key.push_back(kHex[digest[i] & 0x0F]);
    }
    return key;
}

}  // namespace

// The digest method is looked up once: a lookup per file takes a lock shared by every thread.
struct FileHasher::Digest {
    EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Digest() {
        if (!md || !ctx) {
            release();
            throw Error("MD5 is not available");
        }
    }
    ~Digest() { release(); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void release() {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
        ctx = nullptr;
        md = nullptr;
    }
};

FileHasher::FileHasher() : digest_(std::make_unique<Digest>()), buffer_(kReadBuffer) {}
FileHasher::~FileHasher() = default;

HashedFile FileHasher::hash(const std::string& path, const std::atomic<bool>& cancel) {
    // O_NONBLOCK keeps a pipe or device of an addon's name from hanging the open; such entries are
    // refused below, as they have no content of their own to hash.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) FailOpen(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) FailOpen(path, errno);
    if (S_ISDIR(st.st_mode)) FailOpen(path, EISDIR);
    if (!S_ISREG(st.st_mode)) FailOpen(path, EINVAL);
    if (st.st_size >= kAdviseFrom) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    if (EVP_DigestInit_ex2(digest_->ctx, digest_->md, nullptr) != 1) throw Error("MD5 is not available");
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) throw Error("cancelled");
        const ssize_t n = ::read(fd.get(), buffer_.data(), buffer_.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError();
        }
        EVP_DigestUpdate(digest_->ctx, buffer_.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest_->ctx, digest, &length);
    return {Hex(digest, length), FactsOf(st)};
}

std::optional<FileFacts> FileFactsOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FactsOf(st);
}

std::string FileMD5Hex(const std::string& path) {
    const std::atomic<bool> never{false};
    return FileMD5Hex(path, never);
}

std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel) {
    return FileHasher().hash(path, cancel).key;
}

}  // namespace quorvel
#endif
