#pragma once
// A std::filesystem path for a UTF-8 name: on Windows the constructor from a plain string would
// read it in the ANSI code page, which garbles names outside ASCII.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel {

inline std::filesystem::path FsPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace quorvel
