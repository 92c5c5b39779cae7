/*
 * Builds ZIP archives in memory for the extraction tests. BuildZip writes each BuildEntry as a
 * local header, name and stored bytes, and collects its central-directory record in a second
 * buffer. It then appends that directory and the end record. RawDeflate packs the deflated
 * entries. A stated CRC, size, method or flags value goes unchanged into both headers.
 */
#pragma once
// Archives made byte by byte, so that tests can state sizes, checksums, names and attributes
// that no well-behaved writer would produce.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace quorvel::test {

struct BuildEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    std::optional<std::uint32_t> statedSize;  // the uncompressed size written; the real one when unset
    std::optional<std::uint32_t> crc;         // the CRC written; the real one when unset
    std::uint16_t dosDate = (29 << 9) | (5 << 5) | 3;   // 2009-05-03
    // Seconds are stored halved, so 15 here means 30; minutes sit in bits 5 to 10 and hours from
    // bit 11.
    std::uint16_t dosTime = (10 << 11) | (15 << 5) | 15;  // 10:15:30
    std::uint8_t madeBy = 3;                  // 3 Unix, 0 MS-DOS
    std::uint32_t external = 0100644u << 16;  // Unix mode in the high half, MS-DOS bits in the low
    std::uint16_t flags = 0;                  // 1: encrypted
    std::optional<std::uint16_t> method;      // written instead of 0 or 8
};

inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // Window bits of -15 give raw deflate without a zlib header, which is the form ZIP method 8
    // stores.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound so that one Z_FINISH call can end the stream; the
    // string is cut to total_out afterwards.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string BuildZip(const std::vector<BuildEntry>& entries) {
    std::string out, central;
    const auto put16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    for (const auto& e : entries) {
        const std::string stored = e.deflate ? RawDeflate(e.data) : e.data;
        // The CRC is taken over the uncompressed data unless the entry states its own.
        const std::uint32_t crc = e.crc.value_or(
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        const std::uint32_t size = e.statedSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        const std::uint16_t method = e.method.value_or(e.deflate ? 8 : 0);
        // The central record stores this offset. Example: a first entry named "a" with 3 stored
        // bytes takes 30 + 1 + 3 = 34 bytes, so the next entry starts at 34.
        const auto offset = static_cast<std::uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, method);
        put16(out, e.dosTime);
        put16(out, e.dosDate);
        put32(out, crc);
        // This is always the real compressed length; only the uncompressed size below can be
        // stated falsely.
        put32(out, static_cast<std::uint32_t>(stored.size()));
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += stored;

        put32(central, 0x02014b50);
        // The host system goes in the high byte: madeBy 3 tells readers that the high half of
        // external is a Unix mode.
        put16(central, (static_cast<std::uint32_t>(e.madeBy) << 8) | 20);
        put16(central, 20);
        put16(central, e.flags);
        put16(central, method);
        put16(central, e.dosTime);
        put16(central, e.dosDate);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(stored.size()));
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.external);
        put32(central, offset);
        central += e.name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

}  // namespace quorvel::test
