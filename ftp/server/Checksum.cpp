#include "ftp/server/Checksum.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "util/Errors.h"

namespace quorvel::ftpserver {

namespace {

constexpr std::size_t kBlock = 256 * 1024;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Calls `take` with each block of [start, end).
template <typename Take>
void ReadRange(int fd, std::uint64_t start, std::uint64_t end, Take take) {
    std::vector<unsigned char> block(kBlock);
    std::uint64_t at = start;
    while (at < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - at));
        const ssize_t n = ::pread(fd, block.data(), want, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError();
        }
        if (n == 0) break;  // the file became shorter meanwhile
        take(block.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace

std::string FileChecksum(ChecksumKind kind, int fd, std::uint64_t start, std::uint64_t end) {
    if (kind == ChecksumKind::Crc32) {
        uLong crc = crc32_z(0L, Z_NULL, 0);
        ReadRange(fd, start, end, [&](const unsigned char* data, std::size_t n) { crc = crc32_z(crc, data, n); });
        char text[16];
        std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
        return text;
    }
    DigestContext context(EVP_MD_CTX_new());
    const EVP_MD* md = kind == ChecksumKind::Md5 ? EVP_md5() : EVP_sha1();
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) throw Error("Unknown Internal Error");
    ReadRange(fd, start, end,
              [&](const unsigned char* data, std::size_t n) { EVP_DigestUpdate(context.get(), data, n); });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return Hex(digest, length);
}

}  // namespace quorvel::ftpserver
