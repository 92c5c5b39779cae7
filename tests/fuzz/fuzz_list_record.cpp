// List files come from other machines: any bytes must decode into fields of at most 250
// characters, and a decoded record must encode back into a record that decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "inventory/ListFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvel::ListRecord;
    for (std::size_t at = 0; at + ListRecord::kSize <= size; at += ListRecord::kSize) {
        const ListRecord record = ListRecord::decode(data + at);
        for (const auto* field : {&record.AddonName, &record.CrcKey, &record.DownloadName})
            if (field->size() > ListRecord::kFieldChars) std::abort();
        const auto bytes = record.encode();
        const ListRecord again = ListRecord::decode(bytes.data());
        if (again.AddonName != record.AddonName || again.CrcKey != record.CrcKey ||
            again.DownloadName != record.DownloadName)
            std::abort();
    }
    return 0;
}
