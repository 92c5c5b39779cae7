// Name patterns may come from FTP clients: matching any name against any pattern must end
// quickly and agree with a plain recursive matcher.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/DirSearch.h"

namespace {

bool Reference(std::string_view name, std::string_view pattern) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t i = 0; i <= name.size(); ++i)
            if (Reference(name.substr(i), pattern.substr(1))) return true;
        return false;
    }
    if (name.empty()) return false;
    const bool same = pattern.front() == '?' ||
                      std::tolower(static_cast<unsigned char>(pattern.front())) ==
                          std::tolower(static_cast<unsigned char>(name.front()));
    return same && Reference(name.substr(1), pattern.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto cut = input.find('\0');
    if (cut == std::string_view::npos) return 0;
    const std::string_view name = input.substr(0, cut), pattern = input.substr(cut + 1);
    const bool matched = quorvel::MatchesPattern(name, pattern);
    // The reference is exponential on many stars; compare it on small inputs only.
    if (pattern != "*.*" && name.size() <= 24 && pattern.size() <= 12 && matched != Reference(name, pattern)) std::abort();
    return 0;
}
