/*
 * Parses profile text into raw lines, keeping each line's own text, the first line ending's style
 * and whether the text ended in a newline. Lookups scan these lines, matching section and key
 * names without ASCII case. A write edits or inserts a single line. text() joins the lines back,
 * so untouched lines come out byte for byte. On POSIX, save writes text() to a temporary file
 * beside the link's target, syncs it and renames it over the target.
 */
#include "util/IniFile.h"

#ifndef _WIN32  // Windows reads and replaces the file in util/platform/windows
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "util/Errors.h"

namespace quorvel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A trailing '\r' is dropped with the blanks, so a line from a CRLF file never carries it into a
// name or value.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only A to Z are folded; other bytes, including UTF-8 letters, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view raw) {
    // "[ Main ] x" gives "Main". A line "[abc" with no ']' still names "abc", and "[]" names an
    // empty section.
    std::string_view t = Trim(raw);
    if (t.empty() || t.front() != '[') return std::nullopt;
    t.remove_prefix(1);
    if (auto close = t.find(']'); close != std::string_view::npos) t = t.substr(0, close);
    return Trim(t);
}

// Key and raw value of a "key=value" line, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view raw) {
    std::string_view t = Trim(raw);
    // A line beginning with '[' is never a key, even "[x=1".
    if (t.empty() || t.front() == '[') return std::nullopt;
    // The first '=' splits, so values may contain '=': "a = b=c" gives key "a" and value "b=c".
    auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::pair{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Both ends must hold the same quote character: "'x'" is enclosed, "\"x'" is not, and "''"
// unquotes to empty.
bool Enclosed(std::string_view v) { return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back(); }

}  // namespace

// Each line keeps its '\r', and the line-ending style comes from the first line that has a
// newline. Text ending in '\n' adds no empty last line. Empty text gives no lines.
IniFile::IniFile(std::string_view text) {
    std::size_t start = 0;
    bool eolKnown = false;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines_.push_back({std::string(text.substr(start))});
            endsWithEol_ = false;
            break;
        }
        std::string raw(text.substr(start, nl - start));
        if (!eolKnown) {
            eol_ = (!raw.empty() && raw.back() == '\r') ? "\r\n" : "\n";
            eolKnown = true;
        }
        lines_.push_back({std::move(raw)});
        start = nl + 1;
    }
}

#ifndef _WIN32
IniFile IniFile::Load(const std::string& path) {
    // Binary mode keeps the '\r' characters, so the constructor can see that the file uses CRLF.
    std::ifstream in(path, std::ios::binary);
    if (!in) return IniFile();
    std::ostringstream all;
    all << in.rdbuf();
    return IniFile(all.str());
}
#endif

// The range ends at the next "[section]" line. With duplicate sections, only the first is ever
// found.
std::optional<std::pair<std::size_t, std::size_t>> IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i].raw);
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].raw)) ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(std::pair<std::size_t, std::size_t> range, std::string_view key) const {
    // Starts after the header line; the first matching key wins.
    for (std::size_t i = range.first + 1; i < range.second; ++i) {
        auto kv = KeyValue(lines_[i].raw);
        if (kv && SameName(kv->first, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    auto range = findSection(section);
    if (!range) return std::nullopt;
    auto index = findKey(*range, key);
    if (!index) return std::nullopt;
    // This cannot be empty, since findKey matched this very line.
    std::string_view value = KeyValue(lines_[*index].raw)->second;
    if (Enclosed(value)) value = value.substr(1, value.size() - 2);
    // The cut comes after unquoting, so the quotes do not count toward the limit.
    if (value.size() > kMaxValueChars) value = value.substr(0, kMaxValueChars);
    return std::string(value);
}

std::string IniFile::readString(std::string_view section, std::string_view key, const std::string& fallback) const {
    return read(section, key).value_or(fallback);
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    value = value.substr(0, value.find_first_of("\r\n"));
    std::string shown(value);
    // A value " a" is written as "\" a\"". On reading, the quotes are removed and " a" comes back.
    // "'x'" becomes "\"'x'\"", which reads back as "'x'".
    bool changedByReading = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || Enclosed(value));
    if (changedByReading) shown = '"' + shown + '"';
    // New lines get a '\r' in a CRLF file, because text() adds only '\n'.
    const std::string cr = eol_ == "\r\n" ? "\r" : "";

    auto range = findSection(section);
    if (!range) {
        lines_.push_back({'[' + std::string(section) + ']' + cr});
        lines_.push_back({std::string(key) + '=' + shown + cr});
        endsWithEol_ = true;
        return;
    }
    if (auto index = findKey(*range, key)) {
        std::string& raw = lines_[*index].raw;
        bool hadCr = !raw.empty() && raw.back() == '\r';
        // Everything up to and including the first '=' stays, so the key's spelling and the
        // spacing before '=' are kept. The line's own '\r' is restored.
        raw = raw.substr(0, raw.find('=') + 1) + shown + (hadCr ? "\r" : "");
        return;
    }
    // After the section's last non-blank line, so that blank lines between sections stay.
    std::size_t at = range->first + 1;
    // Trailing blank lines of the section are skipped, so the new key goes before them.
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (!Trim(lines_[i].raw).empty()) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), {std::string(key) + '=' + shown + cr});
    // When the key lands as the file's last line, the file now ends with a newline.
    if (at == lines_.size() - 1) endsWithEol_ = true;
}

std::string IniFile::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || endsWithEol_) out += '\n';
    }
    return out;
}

#ifndef _WIN32
namespace {

// A temporary file's descriptor, and the file itself unless it was kept.
class TempFile {
public:
    // mkstemp replaces the trailing XXXXXX inside path_, which then names the created file; it
    // returns -1 on failure.
    explicit TempFile(std::string pattern) : path_(std::move(pattern)), fd_(mkstemp(path_.data())) {}
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool close() {
        int fd = fd_;
        // fd_ is cleared before closing, so the destructor never closes the descriptor again, even
        // when close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure rather than looping forever.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Where `path` leads once every link on its last part is followed (a bounded number, as the
// system does); `path` itself when it is no link. A dangling link leads to the file it names.
std::string LinkTarget(std::string path) {
    // The bound stops a cycle of links.
    constexpr int kMaxLinks = 40;
    for (int followed = 0; followed < kMaxLinks; ++followed) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        // readlink gives -1 for anything but a link, including a missing file, and does not
        // null-terminate; n is the length.
        if (n <= 0) break;  // not a link
        std::string next(target, static_cast<std::size_t>(n));
        // A relative target is taken from the link's folder: link "/etc/app.ini" to "conf/a.ini"
        // gives "/etc/conf/a.ini".
        if (next.front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        }
        path = std::move(next);
    }
    return path;
}

}  // namespace

void IniFile::save(const std::string& named) const {
    // Built first, so every failure reports the name the caller gave, not the link target.
    const Error failure("Unable to write to " + named);
    // A link is kept: the file it leads to is the one replaced.
    const std::string path = LinkTarget(named);
    // A new file may hold protected passwords: readable by its owner alone.
    mode_t mode = S_IRUSR | S_IWUSR;
    if (struct stat old{}; ::stat(path.c_str(), &old) == 0) {
        // Replacing the file goes past its own permissions: a read-only file, or one this user
        // may not write, fails here as writing it in place would.
        if (!(old.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0) throw failure;
        // Set-id and sticky bits are kept with the permission bits.
        mode = old.st_mode & 07777;
    }
    // The temporary file sits beside the target, so the rename stays on one file system.
    TempFile temp(path + ".XXXXXX");
    if (!temp.ok()) throw failure;
    // The data is synced before the rename, so the final name never points at unwritten content. A
    // failed close counts as a failure too.
    if (::fchmod(temp.fd(), mode) != 0 || !WriteAll(temp.fd(), text()) || ::fsync(temp.fd()) != 0 || !temp.close())
        throw failure;
    if (std::rename(temp.path().c_str(), path.c_str()) != 0) throw failure;
    // The destructor removes the temporary file only on failure. After the rename, its name has
    // become the target's, and keep stops it from being unlinked.
    temp.keep();
}

#endif

}  // namespace quorvel
