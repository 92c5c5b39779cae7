#pragma once
// A profile (INI) file: "[section]" lines, each followed by "key=value" lines.
// Section and key names match without regard to ASCII letter case; an existing section or key
// keeps its letter case and its place when its value is written, and every other line of the
// file is left exactly as it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class IniFile {
public:
    // Values come back through a buffer of 2048 characters, terminator included.
    static constexpr std::size_t kMaxValueChars = 2047;

    IniFile() = default;
    explicit IniFile(std::string_view text);
    // A missing or unreadable file reads as an empty one.
    static IniFile Load(const std::string& path);

    // The value after the first "=" of the key's line: blanks around it dropped, then one pair
    // of enclosing quotes (double or single) removed, then cut to kMaxValueChars.
    // Nothing when the section or the key is missing; the first match wins.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, const std::string& fallback) const;

    // Replaces the value of an existing key in place, or adds the key at the end of its
    // section, or adds the section at the end of the file. A value is one line: it is cut at
    // its first line break. A value that reading would change (surrounding blanks, enclosing
    // quotes) is written inside double quotes so that it reads back as it was.
    void write(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;
    // Replaces `path` with text() through a temporary file beside it, keeping the old file's
    // permission bits. Throws Error "Unable to write to <path>" on any failure, also for an
    // existing file that is read-only (no owner write bit) or that this user may not write.
    void save(const std::string& path) const;

private:
    struct Line {
        std::string raw;  // without its line ending
    };
    std::vector<Line> lines_;
    std::string eol_ = "\n";
    bool endsWithEol_ = true;

    // Index range [begin, end) of the lines of the first section of that name, begin being the
    // "[section]" line; nothing when absent.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(std::pair<std::size_t, std::size_t> range, std::string_view key) const;
};

}  // namespace quorvel
