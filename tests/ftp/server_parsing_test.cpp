// Command lines, paths, reply forms, listing lines and time texts of the FTP server.
#include <array>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string_view>

#include "ftp/server/CommandLine.h"
#include "ftp/server/DataChannel.h"
#include "ftp/server/FtpPath.h"
#include "ftp/server/Listing.h"
#include "ftp/server/Replies.h"
#include "ftp/server/TimeVal.h"
#include "tests/support/UtcTimeZone.h"

namespace quorvel::ftpserver {
namespace {

TEST(ServerPath, ResolvesEveryClientPathInsideRoot) {
    struct Case {
        std::string_view path, resolved;
    };
    // ".." at the root stays at the root instead of climbing out, backslashes count as separators
    // and runs of separators collapse to one. So "\..\..\etc\passwd" ends up as "/etc/passwd"
    // under the root. A trailing separator survives once, and only a component exactly equal to
    // ".." goes up a level.
    static constexpr std::array kCases{
        Case{"", "/"},
        Case{"/", "/"},
        Case{"a.zip", "/a.zip"},
        Case{"/a.zip", "/a.zip"},
        Case{"../a.zip", "/a.zip"},
        Case{"/../a.zip", "/a.zip"},
        Case{"/a/../../../b", "/b"},
        Case{"sub\\a.zip", "/sub/a.zip"},
        Case{"\\..\\..\\etc\\passwd", "/etc/passwd"},
        Case{"//sub///a.zip", "/sub/a.zip"},
        Case{"/sub/../a.zip", "/a.zip"},
        Case{"/a/b/..", "/a"},
        Case{"/a/..", "/"},
        Case{"..", "/"},
        Case{"sub/", "/sub/"},
        Case{"sub//", "/sub/"},
        Case{".", "/."},         // a lone "." stays a name
        Case{"...", "/..."},     // so does any name that is not exactly ".."
        Case{"..a/b", "/..a/b"},
    };
    for (const auto& [path, resolved] : kCases) EXPECT_EQ(ResolveFtpPath("/", path), resolved) << path;
}

TEST(ServerPath, FolderPathsEndInSeparator) {
    // ResolveFolderPath always adds the trailing separator that ResolveFtpPath keeps only when
    // given, and "../.." from the root is still the root.
    EXPECT_EQ(ResolveFolderPath("/", ""), "/");
    EXPECT_EQ(ResolveFolderPath("/", "sub"), "/sub/");
    EXPECT_EQ(ResolveFolderPath("/", "sub/"), "/sub/");
    EXPECT_EQ(ResolveFolderPath("/", "../.."), "/");
}

TEST(ServerCommandLine, SplitsVerbAndArgumentExactly) {
    struct Case {
        std::string_view line, verb, argument;
        bool hasArgument;
    };
    // The verb is upper-cased and ends at the first space. Everything after that one space is the
    // argument verbatim, inner and trailing blanks included, so "RETR  a b " gives " a b ".
    // hasArgument tells "PASS " (an empty argument) from "PASS" (no argument).
    static constexpr std::array kCases{
        Case{"user MyLogin", "USER", "MyLogin", true},
        Case{"PASS", "PASS", "", false},
        Case{"PASS ", "PASS", "", true},
        Case{"RETR  a b ", "RETR", " a b ", true},
        Case{"Xsha1 \"a b.zip\" 0 10", "XSHA1", "\"a b.zip\" 0 10", true},
        Case{"", "", "", false},
    };
    for (const auto& [line, verb, argument, hasArgument] : kCases) {
        const Command c = ParseCommand(line);
        EXPECT_EQ(c.verb, verb) << line;
        EXPECT_EQ(c.argument, argument) << line;
        EXPECT_EQ(c.hasArgument, hasArgument) << line;
    }
}

// Drains every complete line now buffered; a partial line stays in the reader for the next feed.
std::vector<LineReader::Line> Lines(LineReader& reader) {
    std::vector<LineReader::Line> out;
    while (reader.hasLine()) out.push_back(reader.take());
    return out;
}

TEST(ServerCommandLine, ReadsLinesAcrossPiecesAndDropsTelnetCommands) {
    LineReader reader;
    reader.feed("USER a\r\nPA");
    // The second piece completes "PA" into "PASS b", with a bare LF as the line end. The two-byte
    // sequences led by 0xff and the three-byte one before NOOP are dropped, while a doubled 0xff
    // leaves one 0xff byte in the text, as the fifth line shows.
    reader.feed("SS b\n\xff\xf4\xff\xf2" "ABOR\r\n\xff\xfb\x01NOOP\r\nX\xff\xffY\r\n");
    const auto lines = Lines(reader);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "USER a");
    EXPECT_EQ(lines[1].text, "PASS b");
    EXPECT_EQ(lines[2].text, "ABOR");
    EXPECT_EQ(lines[3].text, "NOOP");
    EXPECT_EQ(lines[4].text, "X\xffY");
}

TEST(ServerCommandLine, OverLongLineIsMarkedOnceAndNotKept) {
    LineReader reader;
    const std::string block(64 * 1024, 'A');
    // 160 blocks of 64 KiB make 10 MiB with no line end. On the CR LF the reader yields one line
    // flagged tooLong, without keeping the text, and the next line reads normally.
    for (int i = 0; i < 160; ++i) reader.feed(block);  // 10 MB without a line end
    reader.feed("\r\nNOOP\r\n");
    const auto lines = Lines(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].tooLong);
    EXPECT_FALSE(lines[1].tooLong);
    EXPECT_EQ(lines[1].text, "NOOP");

    // A line of exactly the limit still counts.
    reader.feed(std::string(kMaxCommandLine, 'B') + "\n");
    // The bare LF ending is not counted toward kMaxCommandLine.
    const auto atLimit = Lines(reader);
    ASSERT_EQ(atLimit.size(), 1u);
    EXPECT_FALSE(atLimit[0].tooLong);
}

TEST(ServerReplies, OneLinePerMessageLineAndNothingInjected) {
    // Each "\n" in the message starts a new reply line. Every line but the last carries the code
    // and a hyphen, and the last carries the code and a blank, which is how a client finds the
    // end.
    EXPECT_EQ(FormatReply(ReplyCode::ActionNotTaken, "System Error.  Code: 2.\nNo such file or directory"),
              "550-System Error.  Code: 2.\r\n550 No such file or directory\r\n");
    // CR and NUL inside a message become blanks, so no reply line can be forged. Passed as a C
    // string, the literal ends at its NUL and gives "a b"; with an explicit length of 5, all five
    // bytes arrive and give "a b c".
    EXPECT_EQ(FormatReply(ReplyCode::ActionNotTaken, "a\rb\0c"), "550 a b\r\n");
    EXPECT_EQ(FormatReply(ReplyCode::ActionNotTaken, std::string("a\rb\0c", 5)), "550 a b c\r\n");
    // Block lines are written as given, leading blanks kept, but an embedded CR LF becomes two
    // blanks. So "250 forged" stays inside its line and cannot pose as the closing reply.
    EXPECT_EQ(FormatBlockReply(ReplyCode::FileActionOkay, "Begin", {"  x", "bad\r\n250 forged"}, "End"),
              "250-Begin\r\n  x\r\nbad  250 forged\r\n250 End\r\n");
}

class ServerListingFormat : public ::testing::Test {
protected:
    static DateTime At(int y, int mo, int d, int h, int mi, int s) { return EncodeDateTime({y, mo, d, h, mi, s, 0}); }
    static std::time_t Now(int y, int mo, int d) { return static_cast<std::time_t>(UnixSeconds(At(y, mo, d, 0, 0, 0))); }

    // blocks is the size in KiB rounded up: 1025 bytes give 2, and 0 bytes give 0. Every item gets
    // the same modification time and the same permissions for owner, group and others.
    static ListingItem Item(std::string name, ItemType type, std::uint64_t size, std::string permissions) {
        ListingItem item;
        item.name = std::move(name);
        item.type = type;
        item.size = size;
        item.blocks = static_cast<std::uint32_t>((size + 1023) / 1024);
        item.modified = At(2009, 5, 3, 10, 15, 30);
        item.ownerPermissions = item.groupPermissions = item.otherPermissions = permissions;
        return item;
    }

    // The items come in directory order, with "." and ".." first, so the tests show that
    // formatting sorts and filters them itself.
    Listing Sample() const {
        Listing listing;
        // In the order a directory search yields them, not sorted.
        listing.items = {Item(".", ItemType::Folder, 0, "r--"), Item("..", ItemType::Folder, 0, "r--"),
                         Item("sub", ItemType::Folder, 0, "r-x"), Item("b.zip", ItemType::File, 0, "r--"),
                         Item("a.zip", ItemType::File, 1025, "r--")};
        return listing;
    }

private:
    test::UtcTimeZone utc_;
};

TEST_F(ServerListingFormat, LongLinesSortedWithTotalAndSwitches) {
    struct Case {
        std::string_view switches;
        std::vector<std::string> lines;
    };
    // With no switches, "." and ".." are left out and names are sorted. The total of 2 matches
    // a.zip's 2 blocks, the only item with any. Folders show 512 as size whatever their item size.
    // "a" keeps the dot entries, "s" puts each item's block count before its line, and "T" prints
    // seconds and year in place of the short time.
    const std::vector<Case> cases{
        {"",
         {"total 2", "-r--r--r--   1 root     root         1025 May 03 10:15 a.zip",
          "-r--r--r--   1 root     root            0 May 03 10:15 b.zip",
          "dr-xr-xr-x   1 root     root          512 May 03 10:15 sub"}},
        {"a",
         {"total 2", "dr--r--r--   1 root     root          512 May 03 10:15 .",
          "dr--r--r--   1 root     root          512 May 03 10:15 ..",
          "-r--r--r--   1 root     root         1025 May 03 10:15 a.zip",
          "-r--r--r--   1 root     root            0 May 03 10:15 b.zip",
          "dr-xr-xr-x   1 root     root          512 May 03 10:15 sub"}},
        {"s",
         {"total 2", "   2 -r--r--r--   1 root     root         1025 May 03 10:15 a.zip",
          "   0 -r--r--r--   1 root     root            0 May 03 10:15 b.zip",
          "   0 dr-xr-xr-x   1 root     root          512 May 03 10:15 sub"}},
        {"T",
         {"total 2", "-r--r--r--   1 root     root         1025 May 03 10:15:30 2009 a.zip",
          "-r--r--r--   1 root     root            0 May 03 10:15:30 2009 b.zip",
          "dr-xr-xr-x   1 root     root          512 May 03 10:15:30 2009 sub"}},
    };
    for (const auto& [switches, lines] : cases) {
        Listing listing = Sample();
        listing.switches = std::string(switches);
        // Now is 2009-06-01, less than six months after the items' time of 2009-05-03, so hour and
        // minute are shown.
        EXPECT_EQ(FormatLongListing(listing, Now(2009, 6, 1)), lines) << switches;
    }
}

TEST_F(ServerListingFormat, OlderThanSixMonthsShowsYear) {
    Listing listing;
    listing.items = {Item("a.zip", ItemType::File, 1025, "r--")};
    // 2010-06-01 is more than six months later, so the year replaces the time, padded to the same
    // width.
    EXPECT_EQ(FormatLongListing(listing, Now(2010, 6, 1))[1],
              "-r--r--r--   1 root     root         1025 May 03  2009 a.zip");
    // A time in the future is not "recent" either.
    EXPECT_EQ(FormatLongListing(listing, Now(2009, 1, 1))[1],
              "-r--r--r--   1 root     root         1025 May 03  2009 a.zip");
}

TEST_F(ServerListingFormat, ShortAndFactForms) {
    const Listing listing = Sample();
    // Like the long form without "a", the short form sorts and drops the dot entries, but it keeps
    // folders.
    EXPECT_EQ(FormatShortListing(listing), (std::vector<std::string>{"a.zip", "b.zip", "sub"}));

    std::vector<std::string> facts;
    // Fact lines follow the items' own order, unsorted. "." and ".." are typed cdir and pdir, and
    // a default MlstFacts writes size, type and modify in that order.
    for (const auto& item : listing.items) facts.push_back(FormatFactLine(item, MlstFacts{}));
    EXPECT_EQ(facts, (std::vector<std::string>{
                         "size=0;type=cdir;modify=20090503101530; .",
                         "size=0;type=pdir;modify=20090503101530; ..",
                         "size=0;type=dir;modify=20090503101530; sub",
                         "size=0;type=file;modify=20090503101530; b.zip",
                         "size=1025;type=file;modify=20090503101530; a.zip",
                     }));
    // With only the second flag set, only the type fact is written.
    EXPECT_EQ(FormatFactLine(listing.items[4], MlstFacts{false, true, false}), "type=file; a.zip");
}

TEST(ServerTimeVal, ParsesOnlyRealMomentsAndFormatsBack) {
    struct Case {
        std::string_view text;
        bool allowOffset;
        bool valid;
        std::string_view formatted;
        int offset;
    };
    // A valid text is 14 digits naming a real calendar moment, with an optional fraction of at
    // least one digit that formats back as milliseconds (.5 becomes .500). A signed minute offset
    // is accepted only with allowOffset. 2009-02-30, 1900-02-29 (1900 is no leap year) and hour 24
    // are refused, as are 13 digits, a non-digit and a bare trailing dot.
    static constexpr std::array kCases{
        Case{"20090503101530", false, true, "20090503101530", 0},
        Case{"20090503101531.5", false, true, "20090503101531.500", 0},
        Case{"20000229235959", false, true, "20000229235959", 0},
        Case{"19790101000000", false, true, "19790101000000", 0},  // representable here; refused by the file times
        Case{"20090503101530+60", true, true, "20090503101530", 60},
        Case{"20090503101530-300", true, true, "20090503101530", -300},
        Case{"20090503101530+60", false, false, "", 0},
        Case{"20090230101530", false, false, "", 0},
        Case{"19000229101530", false, false, "", 0},
        Case{"20090503241530", false, false, "", 0},
        Case{"2009050310153", false, false, "", 0},
        Case{"2009050310153x", false, false, "", 0},
        Case{"20090503101530.", false, false, "", 0},
        Case{"a.zip", false, false, "", 0},
    };
    for (const auto& [text, allowOffset, valid, formatted, offset] : kCases) {
        const auto parsed = ParseTimeVal(text, allowOffset);
        ASSERT_EQ(parsed.has_value(), valid) << text;
        if (!valid) continue;
        EXPECT_EQ(FormatTimeVal(parsed->value), formatted) << text;
        EXPECT_EQ(parsed->offsetMinutes.value_or(0), offset) << text;
    }
    // ShiftToUtc with an offset of 60 subtracts 60 minutes, so 10:15:30 becomes 09:15:30.
    EXPECT_EQ(FormatTimeVal(ShiftToUtc(ParseTimeVal("20090503101530")->value, 60)), "20090503091530");
}

TEST(ServerDataCommands, PortAndEprtArguments) {
    // The six numbers are four address bytes and then the port as high and low byte: 4 * 256 + 1 =
    // 1025. Any other count of numbers, a number above 255 or a non-number fails.
    const auto port = ParsePortArgument("127,0,0,1,4,1");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->host(), "127.0.0.1");
    EXPECT_EQ(port->port(), 1025);
    for (std::string_view bad : {"127,0,0,1,300,1", "1,2,3", "127,0,0,1,4,1,9", "a,b,c,d,e,f", "", "127,0,0,1,4,"})
        EXPECT_FALSE(ParsePortArgument(bad)) << bad;

    struct Case {
        std::string_view argument;
        EprtParse result;
        std::string_view host;
        int port;
    };
    // The delimiter is whatever character comes first, "!" included. Protocol 1 needs an IPv4
    // address, so "|1|::1|" is a syntax error, while an unknown protocol number has its own
    // result. A port above 65535 or a missing closing delimiter is also a syntax error.
    static constexpr std::array kCases{
        Case{"|1|127.0.0.1|2121|", EprtParse::Ok, "127.0.0.1", 2121},
        Case{"|2|::1|2121|", EprtParse::Ok, "::1", 2121},
        Case{"!1!127.0.0.1!80!", EprtParse::Ok, "127.0.0.1", 80},
        Case{"|3|127.0.0.1|2121|", EprtParse::UnknownProtocol, "", 0},
        Case{"|1|::1|2121|", EprtParse::Syntax, "", 0},
        Case{"|1|127.0.0.1|70000|", EprtParse::Syntax, "", 0},
        Case{"|1|127.0.0.1|2121", EprtParse::Syntax, "", 0},
        Case{"", EprtParse::Syntax, "", 0},
    };
    for (const auto& [argument, result, host, number] : kCases) {
        SocketAddress target;
        ASSERT_EQ(ParseEprtArgument(argument, target), result) << argument;
        if (result != EprtParse::Ok) continue;
        EXPECT_EQ(target.host(), host);
        EXPECT_EQ(target.port(), number);
    }
    // Reserved ports are 1 to 1024 inclusive; 0 lies outside that range.
    EXPECT_TRUE(IsReservedPort(1));
    EXPECT_TRUE(IsReservedPort(1024));
    EXPECT_FALSE(IsReservedPort(1025));
    EXPECT_FALSE(IsReservedPort(0));
}

}  // namespace
}  // namespace quorvel::ftpserver
