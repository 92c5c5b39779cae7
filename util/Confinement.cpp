#include "util/Confinement.h"

#include <algorithm>
#include <array>

#include "util/Paths.h"

namespace quorvel {

namespace {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Windows opens a device for these names in every folder, whatever follows the first dot and with
// blanks before it ignored. The superscript digits count as the digits they show.
bool IsDeviceName(std::string_view part) {
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::any_of(kPlain.begin(), kPlain.end(), [&](std::string_view d) { return EqualsIgnoringCase(base, d); }))
        return true;
    for (std::string_view port : {"COM", "LPT"}) {
        if (base.size() < 4 || !EqualsIgnoringCase(base.substr(0, 3), port)) continue;
        const std::string_view number = base.substr(3);
        if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
        if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;
    }
    return false;
}

}  // namespace

bool IsMisleadingOnWindows(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    return part.find(':') != std::string_view::npos || part.back() == '.' || part.back() == ' ' || IsDeviceName(part);
}

bool HasOnlyPlainNames(std::string_view relative) {
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && relative[end] != '/' && !IsPathSeparator(relative[end])) ++end;
        if (!IsPlainName(relative.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace quorvel
