// Key cache files may be damaged in any way: decoding any bytes, with or without an intact
// check sum, must give a cache (possibly empty) without a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <zlib.h>

#include "inventory/KeyCache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quorvel::KeyCache::Decode(bytes, "/g");
    // The same bytes after a valid header and with a matching check sum reach the record parser.
    std::string whole = "quorvel keys 1\n";
    const std::uint32_t folderLength = 2;
    whole.append(reinterpret_cast<const char*>(&folderLength), 4).append("/g").append(bytes);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(whole.data()), static_cast<uInt>(whole.size())));
    whole.append(reinterpret_cast<const char*>(&crc), 4);
    const quorvel::KeyCache cache = quorvel::KeyCache::Decode(whole, "/g");
    if (cache.size() > size) std::abort();
    return 0;
}
