#pragma once
// List files as the sync tests lay them out: the records' bytes, one after another.
#include <string>
#include <vector>

#include "inventory/ListFiles.h"

namespace quorvel::test {

inline std::string Records(const std::vector<ListRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        auto encoded = r.encode();
        bytes.append(encoded.begin(), encoded.end());
    }
    return bytes;
}

}  // namespace quorvel::test
