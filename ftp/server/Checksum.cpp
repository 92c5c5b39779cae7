/*
 * Computes a CRC-32, MD5 or SHA-1 over a byte range of an open file. ReadRange reads the range in
 * positioned blocks of kBlock bytes and hands each one to the hash that FileChecksum chose, which
 * then formats the result as upper-case hex.
 */
#include "ftp/server/Checksum.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <zlib.h>

#include "util/Digest.h"
#include "util/Errors.h"
#include "util/FileAccess.h"

namespace quorvel::ftpserver {

namespace {

constexpr std::size_t kBlock = 256 * 1024;

// Calls `take` with each block of [start, end).
template <typename Take>
void ReadRange(int fd, std::uint64_t start, std::uint64_t end, Take take) {
    std::vector<unsigned char> block(kBlock);
    std::uint64_t at = start;
    while (at < end) {
        // The last block is cut to what is left of the range: with start 0 and end 300000, blocks
        // of 262144 and 37856 bytes are read.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - at));
        int error = 0;
        const std::int64_t n = ReadAt(fd, block.data(), want, at, error);
        if (n < 0) RaiseOSError(error);
        // An end beyond the file's size also stops here, which is how the range is cut to the
        // file.
        if (n == 0) break;  // the file became shorter meanwhile
        take(block.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
}

}  // namespace

std::string FileChecksum(ChecksumKind kind, int fd, std::uint64_t start, std::uint64_t end) {
    if (kind == ChecksumKind::Crc32) {
        // crc32_z with a null buffer gives zlib's starting CRC value, which each block then
        // extends.
        uLong crc = crc32_z(0L, Z_NULL, 0);
        ReadRange(fd, start, end, [&](const unsigned char* data, std::size_t n) { crc = crc32_z(crc, data, n); });
        char text[16];
        // %08lX pads to eight upper-case digits, so a CRC of 0x1F is written as 0000001F.
        std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
        return text;
    }
    // Any kind other than Crc32 and Md5 is taken as SHA-1.
    Digest digest(kind == ChecksumKind::Md5 ? DigestKind::Md5 : DigestKind::Sha1);
    ReadRange(fd, start, end, [&](const unsigned char* data, std::size_t n) { digest.update(data, n); });
    return HexUpper(digest.finish());
}

}  // namespace quorvel::ftpserver
