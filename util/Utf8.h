#pragma once
// Cutting text to a byte limit without splitting a UTF-8 character.
#include <cstddef>
#include <string_view>

namespace quorvel {

// The longest start of `text` within `maxBytes` bytes that ends on a character boundary: a cut
// that would fall inside a multi-byte character moves back to that character's first byte.
// At most three bytes go back, so text that is not UTF-8 is cut near the limit all the same.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    constexpr std::size_t kMaxContinuationBytes = 3;
    auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t cut = maxBytes;
    for (std::size_t back = 0; back < kMaxContinuationBytes && cut > 0 && isContinuation(text[cut]); ++back) --cut;
    if (isContinuation(text[cut])) cut = maxBytes;  // not UTF-8: the plain cut
    return text.substr(0, cut);
}

}  // namespace quorvel
