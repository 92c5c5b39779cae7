#pragma once
// Checksums over a range of an open file, read in small blocks (never the whole file at once).
#include <cstdint>
#include <string>

namespace quorvel::ftpserver {

enum class ChecksumKind { Crc32, Md5, Sha1 };

// Upper-case hexadecimal; CRC-32 as eight digits. Bytes [start, end) of the file, `end` cut to
// the file's size. Throws Error with the system's text when reading fails.
std::string FileChecksum(ChecksumKind kind, int fd, std::uint64_t start, std::uint64_t end);

}  // namespace quorvel::ftpserver
