// Reading replies and the numbers inside them.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "ftp/client/Reply.h"
#include "ftp/net/SocketHeaders.h"

namespace quorvel::ftpclient {
namespace {

TEST(ClientReply, AssemblesSingleAndMultiLineReplies) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t consumed;  // lines taken when the reply completes
        int code;
        std::string_view message;
    };
    // The fourth case shows how a reply ends: only a line with the opening code followed by a
    // blank ends it, so "221 not yet" and "220-still" are middle lines. Their code and separator
    // are still stripped from the message, unlike " SIZE", which has no code and keeps its leading
    // blank.
    const std::array cases{
        Case{{"220 Ready"}, 1, 220, "Ready"},
        Case{{"230"}, 1, 230, ""},
        Case{{"211-Features:", " SIZE", "211 End", "200 next"}, 3, 211, "Features:\n SIZE\nEnd"},
        // A line that only looks like the end, with another code or a hyphen, does not end it.
        Case{{"220-Welcome", "221 not yet", "220-still", "220 there"}, 4, 220, "Welcome\nnot yet\nstill\nthere"},
        Case{{"530 Login incorrect."}, 1, 530, "Login incorrect."},
    };
    for (const auto& [lines, consumed, code, message] : cases) {
        ReplyAssembler assembler;
        std::size_t used = 0;
        // add returns true once the reply is complete. The post-increment counts that completing
        // line, so in the third case the trailing "200 next" is never fed and used stops at 3.
        while (used < lines.size() && !assembler.add(lines[used++])) {
        }
        Reply reply = assembler.take();
        EXPECT_EQ(used, consumed) << lines.front();
        EXPECT_EQ(reply.code, code) << lines.front();
        EXPECT_EQ(reply.message(), message) << lines.front();
    }
}

TEST(ClientReply, RejectsLinesWithoutCodeAndEndlessReplies) {
    // A first line must begin with three digits, so two digits, a letter among the digits, or an
    // empty line each throw, whereas a bare "230" above is a complete reply.
    for (std::string_view first : {"hello", "22 short", "2x0 nope", ""}) {
        ReplyAssembler assembler;
        EXPECT_THROW(assembler.add(std::string(first)), Error) << first;
    }
    ReplyAssembler endless;
    EXPECT_FALSE(endless.add("211-start"));
    // After the opening line, kMaxLines + 1 further lines are fed, because i runs from 0 to
    // kMaxLines inclusive, and one of these adds must throw.
    EXPECT_THROW(
        for (std::size_t i = 0; i <= ReplyAssembler::kMaxLines; ++i) endless.add(" line"), Error);
}

TEST(ClientReply, PortArgumentNamesAddressAndPortInSixNumbers) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0xC0A80105);  // 192.168.1.5
    a.sin_port = htons(50000);
    // 50000 splits into 195 * 256 + 80, so the port is written as the last two numbers after the
    // four address bytes.
    EXPECT_EQ(PortArgument(a), "192,168,1,5,195,80");
}

TEST(ClientReply, ReadsPassivePorts) {
    struct Case {
        std::string_view text;
        std::optional<std::uint16_t> epsv, pasv;
    };
    // Each parser accepts only its own form. The EPSV form takes any delimiter character, three
    // times before the port and once after, and rejects port 0, ports above 65535 and only two
    // leading delimiters. The PASV form needs six numbers, with or without parentheses, each at
    // most 255, and rejects port 0. (127,0,0,1,195,80) gives 195 * 256 + 80 = 50000, and 4,1 gives
    // 1025.
    const std::array cases{
        Case{"Entering Extended Passive Mode (|||6446|)", 6446, std::nullopt},
        Case{"Extended mode (!!!21!)", 21, std::nullopt},
        Case{"Entering Passive Mode (127,0,0,1,195,80).", std::nullopt, 50000},
        Case{"Entering Passive Mode 10,0,0,1,4,1", std::nullopt, 1025},
        Case{"(|||0|)", std::nullopt, std::nullopt},
        Case{"(|||70000|)", std::nullopt, std::nullopt},
        Case{"(||6446|)", std::nullopt, std::nullopt},
        Case{"(127,0,0,1,256,1)", std::nullopt, std::nullopt},
        Case{"(127,0,0,1,4)", std::nullopt, std::nullopt},
        Case{"(127,0,0,1,0,0)", std::nullopt, std::nullopt},
        Case{"", std::nullopt, std::nullopt},
    };
    for (const auto& [text, epsv, pasv] : cases) {
        EXPECT_EQ(ParseEpsvPort(text), epsv) << text;
        EXPECT_EQ(ParsePasvPort(text), pasv) << text;
    }
}

TEST(ClientReply, SizeTextDropsEverythingUpToTheFirstBlank) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> size;
    };
    // Blanks around the number are ignored, and with a blank inside the text only what follows the
    // first blank is read. So "File 42" gives 42, but "File size: 42" leaves "size: 42", which is
    // no number. One leading plus is allowed, and a value beyond a 64-bit integer gives nullopt.
    const std::array cases{
        Case{"524288", 524288},
        Case{"  524288  ", 524288},
        Case{"5000000000", 5000000000},  // no low-32-bit sizes
        Case{"File 42", 42},
        Case{"File size: 42", std::nullopt},
        Case{"", std::nullopt},
        Case{"12ab", std::nullopt},
        Case{"+7", 7},
        Case{"+-7", std::nullopt},
        Case{"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, size] : cases) EXPECT_EQ(ParseSizeText(text), size) << text;
}

}  // namespace
}  // namespace quorvel::ftpclient
