/*
 * Checks Digest against known MD5 and SHA-1 values, feeding each input whole and in 7-byte pieces.
 * It also checks that two digests fed at the same time keep separate state. HexOf takes every
 * value through update, finish and HexUpper.
 */
#include "util/Digest.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace quorvel {
namespace {

// Feeds data in slices of piece bytes, with the last slice shorter. piece must be nonzero or at
// never advances, and empty data makes no update at all.
std::string HexOf(DigestKind kind, std::string_view data, std::size_t piece) {
    Digest digest(kind);
    for (std::size_t at = 0; at < data.size(); at += piece) digest.update(data.data() + at, std::min(piece, data.size() - at));
    return HexUpper(digest.finish());
}

// Published test vectors; the data is also given in small pieces, which must not change the value.
TEST(Digest, KnownValuesWholeAndInPieces) {
    const std::string million(1'000'000, 'a');
    struct Case {
        DigestKind kind;
        std::string_view data, hex;
    };
    const Case cases[] = {
        {DigestKind::Md5, "", "D41D8CD98F00B204E9800998ECF8427E"},
        {DigestKind::Md5, "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {DigestKind::Md5, million, "7707D6AE4E027C70EEA2A935C2296F21"},
        {DigestKind::Sha1, "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {DigestKind::Sha1, "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {DigestKind::Sha1, million, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const auto& [kind, data, hex] : cases) {
        SCOPED_TRACE(std::string(hex));
        EXPECT_EQ(HexOf(kind, data, data.size() + 1), hex);
        // Seven bytes split the million into 142857 full pieces and a last piece of one byte.
        EXPECT_EQ(HexOf(kind, data, 7), hex);
    }
}

TEST(Digest, DigestsAreIndependentOfEachOther) {
    Digest a(DigestKind::Md5), b(DigestKind::Md5);
    a.update("ab", 2);
    b.update("x", 1);
    a.update("c", 1);
    // a took "ab" and then "c", so it must equal the table's one-shot value for "abc".
    EXPECT_EQ(HexUpper(a.finish()), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(HexUpper(b.finish()), "9DD4E461268C8034F5C8564E155C67A6");
}

}  // namespace
}  // namespace quorvel
