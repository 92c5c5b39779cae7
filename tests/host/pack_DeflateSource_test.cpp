// Deflate pieces compressed apart and put one after the other must form one valid stream, and
// archives of files spanning several pieces must open in the common unzip tools.
#include "host/DeflateSource.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

#include "host/ZipWriter.h"
#include "tests/host/pack_Support.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

// Text-like runs that Deflate shrinks between runs of noise that it cannot.
std::string Mixed(std::size_t size, unsigned seed) {
    // A fixed seed gives the same data in every run.
    std::mt19937 rng(seed);
    std::string data;
    static const char* kWords[] = {"class ", "CfgPatches ", "{ ", "}; ", "model=", "\"\\ca\\data\\\"; ", "scope=2;\n"};
    while (data.size() < size) {
        const bool noise = rng() % 3 == 0;
        // Each run is 1000 to 70999 bytes; a noise run adds random bytes, a text run repeats first
        // letters of the word list, and text runs then add up to 500 whole words.
        for (std::size_t i = 0, run = 1000 + rng() % 70000; i < run && data.size() < size; ++i)
            data += noise ? static_cast<char>(rng()) : kWords[rng() % 7][0];
        if (!noise)
            for (int w = 0; w < 500 && data.size() < size; ++w) data += kWords[rng() % 7];
    }
    // The word loop can overshoot the size; this trims the data back to exactly size bytes.
    data.resize(size);
    return data;
}

std::string Inflate(const std::string& stream, std::size_t expected) {
    z_stream z{};
    // A window value of -15 makes zlib inflate raw Deflate data with no zlib header or trailer.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // Sixteen spare bytes let extra output show up as a mismatch in the comparison.
    std::string out(expected + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH must consume the whole stream and reach Z_STREAM_END, which needs a
    // last block flagged as final.
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    // Leftover input means bytes after the final block.
    EXPECT_EQ(z.avail_in, 0u) << "data after the end of the stream";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(DeflatePieces, PiecesPutTogetherInflateToTheWhole) {
    struct Case {
        const char* label;
        std::string data;
        std::vector<std::size_t> cuts;  // piece lengths; the rest is the last piece
    };
    const std::vector<Case> kCases{
        {"one piece", Mixed(300'000, 1), {}},
        {"several pieces", Mixed(900'000, 2), {100'000, 250'000, 1, 7}},
        {"empty pieces", Mixed(50'000, 3), {0, 20'000, 0}},
        {"empty file", "", {}},
        {"noise only", Mixed(1, 4) + std::string(200'000, '\0'), {120'000}},
    };
    for (const auto& [label, data, cuts] : kCases) {
        // Every case is checked at the fastest, default and strongest levels.
        for (int level : {1, 6, 9}) {
            std::string stream;
            std::size_t at = 0;
            for (std::size_t cut : cuts) {
                // Every piece but the last is passed false for the final flag and compressed on
                // its own.
                stream += DeflatePiece(reinterpret_cast<const unsigned char*>(data.data()) + at, cut, false, level);
                at += cut;
            }
            // The last piece takes what the cuts leave, e.g. 900000 - (100000 + 250000 + 1 + 7) =
            // 549992 bytes, and may be empty.
            stream += DeflatePiece(reinterpret_cast<const unsigned char*>(data.data()) + at, data.size() - at, true, level);
            EXPECT_EQ(Inflate(stream, data.size()), data) << label << " level " << level;
        }
    }
}

TEST(DeflatePieces, ArchivesOfFilesSpanningSeveralPiecesOpenInTheCommonTools) {
    test::TempDir dir;
    // An odd length just over 11 MiB.
    const std::string big = Mixed(11 * 1024 * 1024 + 123, 5);
    const auto file = dir.write("game/AddOns/big.pbo", big);
    // Both entries share a base name, told apart only by their folder in the archive.
    const auto small = dir.write("game/Other/big.pbo", "tiny");
    const std::string archive = (dir.path() / "big.pbo.zip").string();
    WriteZipArchive(archive, {{file.string(), "AddOns/big.pbo"}, {small.string(), "Other/big.pbo"}});
#ifdef _WIN32
    // The common tools are Linux programs: libzip reads every entry back and checks its CRC.
    EXPECT_TRUE(test::ArchiveTestsSound(archive));
    const std::string entries = test::ZipfileListing(archive);
    // Method 8 is Deflate; the line must also show the entry's full length.
    EXPECT_NE(entries.find("AddOns/big.pbo 8 "), std::string::npos) << entries;
    EXPECT_NE(entries.find(" True " + std::to_string(big.size()) + "\n"), std::string::npos) << entries;
    return;
#endif

    // Each tool tests every entry and must exit with 0.
    const auto unzip = test::Run({"unzip", "-tq", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    const auto sevenZip = test::Run({"7z", "t", archive});
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out << sevenZip.err;
    const auto python = test::Run({test::kDebianPython, "-m", "zipfile", "-t", archive});
    EXPECT_EQ(python.exitCode, 0) << python.out << python.err;
    // -p writes the entry to standard output so it can be compared byte for byte.
    const auto content = test::Run({"unzip", "-p", archive, "AddOns/big.pbo"});
    EXPECT_TRUE(content.out == big) << content.out.size() << " bytes out of " << big.size();
    const auto listing = test::Run({"unzip", "-v", archive});
    EXPECT_NE(listing.out.find("Defl:"), std::string::npos) << listing.out;
}


// Uniformly random bytes, which Deflate cannot shrink.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    return data;
}

TEST(DeflatePieces, OnlyLargeFilesWhoseSamplesDoNotShrinkAreStoredWithoutAnAttempt) {
    constexpr std::size_t kMiB = 1024 * 1024;
    struct Case {
        const char* label;
        std::string data;
        bool worth;
    };
    std::string noiseWithText = Noise(4 * kMiB, 2);
    // Only the first 200 KiB become text; the rest stays noise.
    noiseWithText.replace(0, 200 * 1024, Mixed(200 * 1024, 3));  // the first sample holds text
    // Only large noise is judged not worth Deflate; small noise, the empty file and large files
    // with text still get an attempt.
    const Case cases[] = {
        {"large noise", Noise(5 * kMiB + 17, 1), false},
        {"large noise with text at the start", noiseWithText, true},
        {"large mixed", Mixed(3 * kMiB, 4), true},
        {"small noise", Noise(200 * 1024, 5), true},
        {"empty", "", true},
    };
    test::TempDir dir;
    std::vector<ZipInput> inputs;
    for (const auto& [label, data, worth] : cases) {
        SCOPED_TRACE(label);
        const auto file = dir.write(std::string("game/") + label, data);
        EXPECT_EQ(WorthDeflating(file.string()), worth);
        inputs.push_back({file.string(), label});
    }
    // A file that cannot be read is judged worth deflating.
    EXPECT_TRUE(WorthDeflating((dir.path() / "missing").string())) << "in doubt, Deflate is tried";

    // Every entry comes out whole, stored where Deflate could not shrink it, in every tool.
    const std::string archive = (dir.path() / "a.zip").string();
    WriteZipArchive(archive, inputs);
#ifdef _WIN32
    // The common tools are Linux programs: libzip reads every entry back and checks its CRC.
    EXPECT_TRUE(test::ArchiveTestsSound(archive));
    const std::string entries = test::ZipfileListing(archive);
    for (const auto& [label, data, worth] : cases) {
        // Small noise is attempted but still stored, and the empty entry is stored too; listing
        // method 8 means Deflate, 0 means stored.
        const bool shrinks = label != std::string("large noise") && label != std::string("small noise") && !data.empty();
        EXPECT_NE(entries.find(label + std::string(shrinks ? " 8 " : " 0 ")), std::string::npos) << label << "\n" << entries;
    }
    return;
#endif
    for (const auto& check : std::vector<std::vector<std::string>>{
             {"unzip", "-tq", archive}, {"7z", "t", archive}, {test::kDebianPython, "-m", "zipfile", "-t", archive}}) {
        const auto r = test::Run(check);
        EXPECT_EQ(r.exitCode, 0) << check[0] << r.out << r.err;
    }
    const auto listing = test::Run({"unzip", "-v", archive}).out;
    for (const auto& [label, data, worth] : cases) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(test::Run({"unzip", "-p", archive, label}).out == data);
        const auto line = listing.find(label);
        ASSERT_NE(line, std::string::npos);
        // The row runs from the start of the listing line up to the label, where unzip -v shows
        // the method.
        const std::string row = listing.substr(listing.rfind('\n', line) + 1, line - listing.rfind('\n', line) - 1);
        const bool shrinks = label != std::string("large noise") && label != std::string("small noise") && !data.empty();
        EXPECT_NE(row.find(shrinks ? "Defl:" : "Stored"), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace quorvel
