// File times, checksums and attributes: MDTM, MFMT, MFCT, MFF, SITE, XCRC, XMD5, XSHA1, MD5, MMD5.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>

#include "ftp/server/Checksum.h"
#include "ftp/server/Session.h"
#include "ftp/server/TimeVal.h"

namespace quorvel::ftpserver {

namespace {

// Copies the text and upper-cases it byte by byte, so SITE subcommands, MFF fact names, the UTC
// word and SITE ATTRIB flags compare without regard to case. Each byte goes through unsigned char
// because std::toupper on a negative char is undefined.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The first word and everything after the blank that ends it.
struct FirstWord {
    std::string_view word, rest;
    bool hasRest = false;
};

// Splits only at the first blank and trims nothing, so "abc  def" gives word "abc" and rest "
// def". Text without a blank is all word with hasRest false, which tells "name" apart from "name "
// with an empty rest.
FirstWord SplitFirstWord(std::string_view text) {
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return {text, {}, false};
    return {text.substr(0, blank), text.substr(blank + 1), true};
}

// Splits on runs of blanks, dropping leading and trailing ones: "  a  b " gives {"a", "b"}, and
// empty or all-blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (true) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.empty()) return words;
        const auto blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) return words;
        // Keeps the blank in front, so the next pass of the skip loop removes it together with any
        // blanks that follow.
        text.remove_prefix(blank);
    }
}

// True only when the whole, non-empty text is one number that fits Number: "12x", "" and a value
// past the type's range (from_chars reports out of range) all fail.
template <typename Number>
bool ParseDecimal(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::string ParametersError(std::string_view verb) {
    return std::string(Text::ParametersErrorPrefix) + std::string(verb);
}

// Attribute letters of SITE ATTRIB, in the order the reply names them.
struct AttributeLetter {
    char letter;
    std::uint32_t bit;
    std::string_view name;
};
// Table order, not request order, fixes both the bits set and the order of the reply lines, so
// "+HR" still lists READONLY before HIDDEN.
constexpr AttributeLetter kAttributeLetters[] = {
    {'R', 1, " : +FILE_ATTRIBUTE_READONLY"}, {'A', 32, " : +FILE_ATTRIBUTE_ARCHIVE"},
    {'S', 4, " : +FILE_ATTRIBUTE_SYSTEM"},   {'H', 2, " : +FILE_ATTRIBUTE_HIDDEN"},
    {'N', 128, " : +FILE_ATTRIBUTE_NORMAL"},
};

// Expects upper-cased flags. "+N" stands only alone; otherwise a '+' and at least one of R, A, S,
// H, so "+", "-R" and "+RN" are refused.
bool ValidAttributeFlags(std::string_view flags) {
    if (flags == "+N") return true;
    if (flags.size() < 2 || flags.front() != '+') return false;
    return std::all_of(flags.begin() + 1, flags.end(),
                       [](char c) { return c == 'R' || c == 'A' || c == 'S' || c == 'H'; });
}

}  // namespace

net::Task<void> Session::mdtm(const Command& command) {
    const std::string_view argument = command.argument;
    // The setting form: a time first, and the whole argument is not itself the name of a file.
    const auto [first, rest, hasRest] = SplitFirstWord(argument);
    if (hasRest) {
        // A time at the front only makes this a setting candidate; without one, the whole argument
        // is a file name to query.
        if (const auto time = ParseTimeVal(first, true)) {
            // When the full argument names an existing file, the command reads that file's time
            // and sets nothing.
            const std::string whole = resolve(argument);
            const bool exists = co_await offload([&] { return shared_.events.onFileExistCheck(context_, whole); });
            if (!exists) {
                // A time with an explicit offset is shifted by that many minutes; one without is
                // taken as the server's local time.
                const DateTime utc = time->offsetMinutes ? ShiftToUtc(time->value, *time->offsetMinutes)
                                                         : LocalToUtc(time->value);
                const std::string name = resolve(rest);
                // The lambdas capture this frame's locals by reference; the frame outlives the
                // awaited worker call. The setter's result is ignored, and the reply is the same
                // whatever it returns.
                co_await offload([&] { return shared_.events.onSetModifiedTime(context_, name, utc); });
                co_await reply(ReplyCode::DateTimeChanged, Text::DateTimeChanged);
                co_return;
            }
        }
    }
    const std::string name = resolve(argument);
    const auto date = co_await offload([&] { return shared_.events.onGetFileDate(context_, name); });
    // A missing date and a date of zero or less both reply ActionNotTaken.
    if (date && *date > 0)
        co_await reply(ReplyCode::FileStatus, FormatTimeVal(*date));
    else
        co_await reply(ReplyCode::ActionNotTaken, Text::LocalError);
}

net::Task<void> Session::mfmt(const Command& command) {
    co_await setOneTime(command, &ServerEvents::onSetModifiedTime, "Modify=");
}

net::Task<void> Session::mfct(const Command& command) {
    co_await setOneTime(command, &ServerEvents::onSetCreationTime, "CreateTime=");
}

// MFMT and MFCT: "time path"; the reply shows the time as the file holds it afterwards.
net::Task<void> Session::setOneTime(const Command& command, TimeSetter setter, std::string_view fact) {
    // Unlike MDTM, the time is passed on as parsed, with no local-to-UTC conversion.
    const auto [first, rest, hasRest] = SplitFirstWord(command.argument);
    const auto time = ParseTimeVal(first);
    if (!hasRest || !time) {
        co_await reply(ReplyCode::ParameterSyntaxError, ParametersError(command.verb));
        co_return;
    }
    const std::string path = resolve(rest);
    const DateTime wanted = time->value;
    const DateTime value = co_await offload([&] { return (shared_.events.*setter)(context_, path, wanted); });
    // The reply carries the time the handler returns, not the one asked for, and the resolved path
    // rather than the client's text.
    co_await reply(ReplyCode::FileStatus, std::string(fact) + FormatTimeVal(value) + " " + path);
}

net::Task<void> Session::mff(const Command& command) {
    // Facts are the first word, "name=value;name=value", and the path is everything after the
    // first blank.
    const auto [factText, rest, hasRest] = SplitFirstWord(command.argument);
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, std::string, std::less<>> facts;  // upper-cased name -> value
    std::string_view remaining = factText;
    // "modify=X;Create=Y;" yields MODIFY->X and CREATE->Y. Segments without '=' (such as the empty
    // one after a trailing ';') are skipped, and a repeated name keeps its last value.
    while (!remaining.empty()) {
        const auto semi = remaining.find(';');
        const std::string_view fact = remaining.substr(0, semi);
        const auto equals = fact.find('=');
        if (equals != std::string_view::npos) facts[Upper(fact.substr(0, equals))] = std::string(fact.substr(equals + 1));
        if (semi == std::string_view::npos) break;
        remaining.remove_prefix(semi + 1);
    }
    const std::string path = resolve(rest);
    const auto fact = [&](std::string_view name) -> const std::string* {
        const auto found = facts.find(name);
        return found == facts.end() ? nullptr : &found->second;
    };

    std::string parts;
    // Each fact is applied only when a path follows. A fact whose value does not parse is skipped
    // silently, without failing the command.
    if (const auto* value = fact("MODIFY"); value && hasRest) {
        if (const auto time = ParseTimeVal(*value)) {
            const DateTime t =
                co_await offload([&] { return shared_.events.onSetModifiedTime(context_, path, time->value); });
            parts += "Modify=" + FormatTimeVal(t) + ";";
        }
    }
    if (const auto* value = fact("CREATE"); value && hasRest) {
        if (const auto time = ParseTimeVal(*value)) {
            const DateTime t =
                co_await offload([&] { return shared_.events.onSetCreationTime(context_, path, time->value); });
            parts += "Create=" + FormatTimeVal(t) + ";";
        }
    }
    if (const auto* value = fact("WIN32.EA"); value && hasRest) {
        std::uint32_t attributes = 0;
        if (ParseDecimal(*value, attributes)) {
            const auto result =
                co_await offload([&] { return shared_.events.onSetATTRIB(context_, path, attributes); });
            // When the handler returns nothing, the reply echoes the requested value; 32, for
            // example, is shown as 0x00000020.
            attributes = result.value_or(attributes);
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(attributes));
            parts += "Win32.ea=" + std::string(hex) + ";";
        }
    }
    if (const auto* value = fact("WINDOWS.LASTACCESSTIME"); value && hasRest) {
        if (const auto time = ParseTimeVal(*value)) {
            const FileTimes wanted{.lastAccess = time->value};
            const auto result = co_await offload([&] { return shared_.events.onSiteUTIME(context_, path, wanted); });
            // Only lastAccess is requested; the reply shows the handler's returned access time, or
            // the requested one when it returns nothing.
            parts += "Windows.lastaccesstime=" + FormatTimeVal(result ? result->lastAccess : wanted.lastAccess) + ";";
        }
    }
    // Unknown facts, bad values or a missing path leave nothing applied, and the whole command
    // fails.
    if (parts.empty()) {
        co_await reply(ReplyCode::NotImplementedForParameter, ParametersError(command.verb));
        co_return;
    }
    // Parts follow the fixed order Modify, Create, Win32.ea, Windows.lastaccesstime, each ending
    // in ';', then a blank and the resolved path.
    co_await reply(ReplyCode::FileStatus, parts + " " + path);
}

net::Task<void> Session::site(const Command& command) {
    const auto [word, rest, hasRest] = SplitFirstWord(command.argument);
    const std::string sub = Upper(word);
    if (sub == "UTIME") {
        co_await siteUtime(rest);
    } else if (sub == "ATTRIB") {
        co_await siteAttrib(rest);
    } else if (sub == "ZONE") {
        const std::time_t now = std::time(nullptr);
        // The offset is divided by 60 into minutes and printed with its own sign: 3600 gives
        // "UTC+60", -18000 gives "UTC-300", and zero gives "UTC+0".
        const long minutes = LocalOffsetFromUtc(now) / 60;
        co_await reply(ReplyCode::ZoneStatus,
                       "UTC" + std::string(minutes < 0 ? "-" : "+") + std::to_string(std::labs(minutes)));
    } else if (sub == "HELP") {
        const std::vector<std::string> lines{" ATTRIB HELP UTIME ZONE"};
        co_await sendRaw(FormatBlockReply(ReplyCode::HelpMessage, Text::SiteHelpFirst, lines, Text::HelpLast));
    } else {
        co_await reply(ReplyCode::SyntaxError, Text::InvalidSiteCommand);
    }
}

net::Task<void> Session::siteUtime(std::string_view argument) {
    // One code serves both a handler that returns nothing and a thrown exception.
    constexpr ReplyCode kFailure = ReplyCode::NotLoggedIn;
    std::string failure;
    try {
        const auto words = Words(argument);
        DateTime access = 0, modified = 0, created = 0;
        std::string name;
        bool fits = false;
        // name access modification creation UTC
        if (words.size() >= 5 && Upper(words.back()) == "UTC") {
            const auto a = ParseTimeVal(words[words.size() - 4]), m = ParseTimeVal(words[words.size() - 3]),
                       c = ParseTimeVal(words[words.size() - 2]);
            if (a && m && c) {
                access = a->value;
                modified = m->value;
                created = c->value;
                // Every word before the last four forms the name, rejoined with single blanks, so
                // "my  file A M C UTC" names "my file" and blank runs inside the name collapse.
                for (std::size_t i = 0; i + 4 < words.size(); ++i) name += (i ? " " : "") + std::string(words[i]);
                fits = true;
            }
        }
        // time name, the time in the server's local time
        if (!fits) {
            const auto [first, rest, hasRest] = SplitFirstWord(argument);
            if (const auto time = ParseTimeVal(first); time && hasRest && !rest.empty()) {
                // The fallback "time name" sets only the modification time, converted from local
                // time; access and creation stay zero.
                modified = LocalToUtc(time->value);
                name = std::string(rest);
                fits = true;
            }
        }
        if (!fits) {
            co_await reply(ReplyCode::SyntaxError, Text::UnknownCommand);
            co_return;
        }
        const std::string path = resolve(name);
        const FileTimes wanted{access, modified, created};
        const auto result = co_await offload([&] { return shared_.events.onSiteUTIME(context_, path, wanted); });
        if (!result)
            co_await reply(kFailure, Text::NotLoggedIn);
        else
            co_await reply(ReplyCode::CommandOkay, Text::ChmodOkay);
        co_return;
    } catch (const std::exception& e) {
        // The reply is sent after the catch block because a coroutine may not co_await inside a
        // handler.
        failure = e.what();
    }
    co_await reply(kFailure, failure);
}

net::Task<void> Session::siteAttrib(std::string_view argument) {
    constexpr ReplyCode kFailure = ReplyCode::ParameterSyntaxError;
    std::string failure;
    try {
        const auto [word, rest, hasRest] = SplitFirstWord(argument);
        const std::string flags = Upper(word);
        if (!ValidAttributeFlags(flags)) {
            co_await reply(ReplyCode::ActionNotTaken, Text::InvalidAttribute);
            co_return;
        }
        std::uint32_t attributes = 0;
        std::vector<std::string> lines;
        // "+RH" sets 1|2 = 3 and adds the READONLY and HIDDEN lines; "+N" sets 128.
        for (const auto& [letter, bit, name] : kAttributeLetters) {
            if (flags.find(letter) == std::string::npos) continue;
            attributes |= bit;
            lines.push_back(std::string(Text::SiteAttrib) + std::string(name));
        }
        const std::string path = resolve(rest);
        const auto result = co_await offload([&] { return shared_.events.onSetATTRIB(context_, path, attributes); });
        if (!result) {
            co_await reply(kFailure, Text::NotLoggedIn);
            co_return;
        }
        lines.push_back(std::string(Text::SiteAttrib) + std::string(Text::AttribDonePrefix) +
                        std::to_string(flags.size() - 1) + std::string(Text::AttribDoneSuffix));
        co_await sendRaw(FormatReply(ReplyCode::ServiceReady, lines));
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_await reply(kFailure, failure);
}

net::Task<void> Session::checksum(const Command& command) {
    // The name in double quotes, or up to the first blank; then the optional start and end.
    std::string_view argument = command.argument;
    std::string_view name;
    // A quoted name runs to the next quote; with no closing quote, the rest of the line is the
    // name. "\"a b\" 10 20" gives name "a b" with " 10 20" left.
    if (!argument.empty() && argument.front() == '"') {
        const auto close = argument.find('"', 1);
        name = argument.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        argument = close == std::string_view::npos ? std::string_view{} : argument.substr(close + 1);
    } else {
        const auto blank = argument.find(' ');
        name = argument.substr(0, blank);
        // The blank is kept; Words skips it.
        argument = blank == std::string_view::npos ? std::string_view{} : argument.substr(blank);
    }
    const auto numbers = Words(argument);
    std::uint64_t start = 0, end = 0;
    // Zero, one or two decimal numbers may follow the name; an empty name, a third number or a
    // non-number fails.
    if (name.empty() || numbers.size() > 2 || (numbers.size() >= 1 && !ParseDecimal(numbers[0], start)) ||
        (numbers.size() == 2 && !ParseDecimal(numbers[1], end))) {
        co_await reply(ReplyCode::ParameterSyntaxError, ParametersError(command.verb));
        co_return;
    }
    // Any verb other than XCRC and XMD5 gets SHA-1.
    const ChecksumKind kind = command.verb == "XCRC"   ? ChecksumKind::Crc32
                              : command.verb == "XMD5" ? ChecksumKind::Md5
                                                       : ChecksumKind::Sha1;
    const std::string path = resolve(name);
    // Reading a large file takes a while: on a worker, like the handler that opens it.
    const auto sum = co_await offload([&]() -> std::optional<std::string> {
        const std::unique_ptr<FileStream> stream = shared_.events.onCRCFile(context_, path);
        if (!stream) return std::nullopt;
        // An end of zero, or one past the file, becomes the file size: for 100 bytes, "f 10" and
        // "f 10 500" both sum bytes 10 to 100. The lambda writes end through its reference
        // capture.
        if (end == 0 || end > stream->size()) end = stream->size();
        return FileChecksum(kind, stream->fd(), start, end);
    });
    if (!sum) {
        co_await reply(ReplyCode::ActionNotTaken, Text::LocalError);
        co_return;
    }
    co_await reply(ReplyCode::FileActionOkay, *sum);
}

// Called on a worker; it sums the whole file, and the stream closes when the unique_ptr goes out
// of scope.
std::optional<std::string> Session::Md5Of(const std::string& path) {
    const std::unique_ptr<FileStream> stream = shared_.events.onCRCFile(context_, path);
    if (!stream) return std::nullopt;
    return FileChecksum(ChecksumKind::Md5, stream->fd(), 0, stream->size());
}

net::Task<void> Session::md5(const Command& command) {
    // The entire argument, blanks included, is one name.
    const std::string path = resolve(command.argument);
    const auto sum = co_await offload([&] { return Md5Of(path); });
    if (!sum) {
        co_await reply(ReplyCode::NotImplementedForParameter, Text::LocalError);
        co_return;
    }
    co_await reply(ReplyCode::Md5Okay, *sum);
}

net::Task<void> Session::mmd5(const Command& command) {
    std::string pairs;
    std::string_view names = command.argument;
    while (true) {
        // Names are comma-separated with outer blanks trimmed; an empty argument or a trailing
        // comma yields an empty name, which is still resolved and hashed.
        const auto comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const std::string path = resolve(name);
        const auto sum = co_await offload([&] { return Md5Of(path); });
        // The first name that cannot be hashed ends the command, and the sums already made are not
        // sent.
        if (!sum) {
            co_await reply(ReplyCode::NotImplementedForParameter, Text::LocalError);
            co_return;
        }
        if (!pairs.empty()) pairs += ",";
        // Each pair uses the name as the client wrote it, not the resolved path: "a, b" replies "a
        // <sum>,b <sum>".
        pairs += std::string(name) + " " + *sum;
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    co_await reply(ReplyCode::MultipleMd5Okay, pairs);
}

}  // namespace quorvel::ftpserver
