// File times, checksums and attributes over real files: MDTM, MFMT, MFCT, MFF, SITE UTIME,
// SITE ATTRIB, XCRC, XMD5, XSHA1, MD5 and MMD5, checksums checked against the system's tools.
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/host/service_Support.h"
#include "tests/support/FileStamps.h"
#include "tests/support/UtcTimeZone.h"
#include "tests/support/Process.h"
#include "util/EntryTimes.h"

namespace quorvel {
namespace {

constexpr std::time_t k20090503_101531 = 1241345731;  // an odd second
constexpr std::time_t k20100101_120000 = 1262347200;

using test::OwnerMayWrite;

test::Stamps TimesOf(const std::filesystem::path& path) { return test::StampsOf(path); }

// An ASSERT inside a void helper returns only from this helper, so the calling test keeps running
// after a failure; the streamed path names the file whose stamps could not be set.
void SetTimes(const std::filesystem::path& path, std::time_t access, std::time_t modified) {
    ASSERT_TRUE(test::SetStamps(path, access, modified)) << path;
}

class FileServiceTimes : public test::HostedFolder {
protected:
    void SetUp() override {
        // Each byte is (i * 7 + 3) cut to a char, e.g. byte 0 is 3, byte 1 is 10 and byte 37 is
        // 262, which wraps to 6; the length of 1025 leaves a 25-byte tail past offset 1000 for the
        // offset checksum cases.
        std::string content(1025, '\0');
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
        a = up.write("a.zip", content);
        b = up.write("b.zip", "bee");
        up.write("sub/c.zip", "c");
        // Access and modification both get the odd-second stamp, the baseline that every time test
        // compares against or resets to.
        SetTimes(a, k20090503_101531, k20090503_101531);
        HostedFolder::SetUp();
    }
    // Replies name the FTP path, never where the upload folder lies on the host.
    static std::string openError(const std::string& relative) {
        // For "missing" this gives `Cannot open file "/missing". ` followed by the no-such-file
        // text; the leading slash is added here, so callers pass a name without one.
        return "Cannot open file \"/" + relative + "\". " + test::TextOf(test::Fault::NoSuchFile);
    }

    // Host paths of a.zip and b.zip, kept so tests can read stamps, modes and contents directly
    // from disk.
    std::filesystem::path a, b;

private:
    // Held for the fixture's whole lifetime, so every test and the server it talks to run under
    // this zone.
    test::UtcTimeZone utc_;
};

struct Step {
    std::string_view command, reply;
};

TEST_F(FileServiceTimes, ModificationTimeQueries) {
    test::RawFtp ftp = loggedIn();
    // The argument begins with fourteen digits and a space, yet the whole of it is a file name, so
    // the command is answered as a query and the file keeps its time.
    up.write("20100101120000 x.zip", "named like a time");  // the whole argument names a file: a query
    SetTimes(up.path() / "20100101120000 x.zip", k20100101_120000, k20100101_120000);
    up.write("old.zip", "old");
    // This stamp is not reported as a time; the query fails with the invalid-argument text.
    SetTimes(up.path() / "old.zip", 157766400, 157766400);  // 1975
    // The pairs run in order on one session, and none of them changes a file; "/sub/../a.zip"
    // resolves to the same a.zip.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"MDTM a.zip", "213 20090503101530\r\n"},  // the odd second is cut to an even one
        {"MDTM /sub/../a.zip", "213 20090503101530\r\n"},
        {"MDTM 20100101120000 x.zip", "213 20100101120000\r\n"},
        {"MDTM missing", test::SystemErrorReply("550", test::Fault::NoSuchFile)},
        {"MDTM sub", test::SystemErrorReply("550", test::Fault::IsAFolder)},
        {"MDTM old.zip", test::SystemErrorReply("550", test::Fault::InvalidArgument)},
    };
    // Streaming the command names the failing case in the test output.
    for (const auto& [command, reply] : steps) EXPECT_EQ(ftp.command(command), reply) << command;
}

TEST_F(FileServiceTimes, ModificationTimeSetters) {
    test::RawFtp ftp = loggedIn();
    struct Case {
        std::string_view command, reply;
        std::time_t modified;  // afterwards; 0: unchanged
    };
    // The offset is in minutes east of UTC: 12:00 at +60 is 11:00 UTC, hence k20100101_120000 -
    // 3600, and 12:00 at -30 is 12:30 UTC, hence + 1800.
    static constexpr std::array kCases{
        // Server local time (UTC here), or by the given offset in minutes.
        Case{"MDTM 20100101120000 a.zip", "253 Date/time changed okay.\r\n", k20100101_120000},
        Case{"MDTM 20100101120000+60 a.zip", "253 Date/time changed okay.\r\n", k20100101_120000 - 3600},
        Case{"MDTM 20100101120000-30 a.zip", "253 Date/time changed okay.\r\n", k20100101_120000 + 1800},
        Case{"MFMT 20100101120001 a.zip", "213 Modify=20100101120000 /a.zip\r\n", k20100101_120000},
        Case{"MFF Modify=20100101120001;Unix.mode=0644; a.zip", "213 Modify=20100101120000; /a.zip\r\n",
             k20100101_120000},
        Case{"SITE UTIME 20100101120000 a.zip", "200 CHMOD command successful.\r\n", k20100101_120000},
        // Years the file times cannot hold are refused, and the file keeps its time.
        Case{"MFMT 19791231235958 a.zip", "550 File Operation Aborted\r\n", 0},
        Case{"MFMT 21080101000000 a.zip", "550 File Operation Aborted\r\n", 0},
        Case{"MFF Modify=19790101000000; a.zip", "550 File Operation Aborted\r\n", 0},
        Case{"SITE UTIME 19790101000000 a.zip", "530 File Operation Aborted\r\n", 0},
        // A missing file changes nothing and answers with the time as sent.
        Case{"MFMT 20100101120001 missing", "213 Modify=20100101120001 /missing\r\n", 0},
        Case{"MDTM 20100101120000 missing", "253 Date/time changed okay.\r\n", 0},
        Case{"SITE UTIME missing 20100101120000 20100101120000 20100101120000 utc", "200 CHMOD command successful.\r\n",
             0},
        Case{"MFMT 2010 a.zip", "501 Error in parameters to MFMT\r\n", 0},
        Case{"MFMT 20100101120000", "501 Error in parameters to MFMT\r\n", 0},
        Case{"MFF Unix.mode=0644; a.zip", "504 Error in parameters to MFF\r\n", 0},
        Case{"SITE UTIME a.zip", "500 Unknown Command\r\n", 0},
    };
    // Each case first puts a back to the baseline, so a refused or no-op command is checked
    // against a known time rather than the previous case's result.
    for (const auto& [command, reply, modified] : kCases) {
        SetTimes(a, k20090503_101531, k20090503_101531);
        EXPECT_EQ(ftp.command(std::string(command)), reply) << command;
        // A case's 0 maps to the baseline; stored times lose the odd second, as MFMT
        // 20100101120001 leaving k20100101_120000 shows.
        EXPECT_EQ(TimesOf(a).modified, modified ? modified : k20090503_101531) << command;
    }
}

TEST_F(FileServiceTimes, AccessAndCreationTimes) {
    test::RawFtp ftp = loggedIn();
    // Only the access fact is named, and the reply echoes it with the FTP path.
    EXPECT_EQ(ftp.command("MFF Windows.lastaccesstime=20100101120000; a.zip"),
              "213 Windows.lastaccesstime=20100101120000; /a.zip\r\n");
    EXPECT_EQ(TimesOf(a).access, k20100101_120000);
    EXPECT_EQ(TimesOf(a).modified, k20090503_101531);  // only the access time changed

    // Puts back the baseline that the MFF access change above moved.
    SetTimes(a, k20090503_101531, k20090503_101531);
    // The Windows branch returns early, so the refusal checks below run only where the creation
    // time cannot be set.
    if (EntryTimesWriter::CanSetCreation()) {
        // Windows: the creation time is set, and the others only where they are named.
        EXPECT_EQ(ftp.command("MFCT 20100101120000 a.zip"), "213 CreateTime=20100101120000 /a.zip\r\n");
        EXPECT_EQ(ftp.command("MFF Create=20100101120000; a.zip"), "213 Create=20100101120000; /a.zip\r\n");
        EXPECT_EQ(TimesOf(a).modified, k20090503_101531);
        // The file-first form of SITE UTIME takes three times and a zone, and here moves the
        // modification time as well.
        EXPECT_EQ(ftp.command("SITE UTIME a.zip 20100101120000 20100101120000 20100101120000 UTC"),
                  "200 CHMOD command successful.\r\n");
        EXPECT_EQ(TimesOf(a).modified, k20100101_120000);
        return;
    }
    // The creation time cannot be set on this platform: refused, never pretended, nothing changes.
    EXPECT_EQ(ftp.command("MFCT 20100101120000 a.zip"), "550 File Operation Aborted\r\n");
    EXPECT_EQ(ftp.command("MFF Create=20100101120000; a.zip"), "550 File Operation Aborted\r\n");
    EXPECT_EQ(ftp.command("SITE UTIME a.zip 20100101120000 20100101120000 20100101120000 UTC"),
              "530 File Operation Aborted\r\n");
    EXPECT_EQ(TimesOf(a).access, k20090503_101531);
    EXPECT_EQ(TimesOf(a).modified, k20090503_101531);
    // Unlike a.zip, a missing name is not refused: it gets a 213 reply echoing the time as sent.
    EXPECT_EQ(ftp.command("MFCT 20100101120001 missing"), "213 CreateTime=20100101120001 /missing\r\n");
}

TEST_F(FileServiceTimes, ReadOnlyFileKeepsItsTimes) {
    // The setters change times through write access: a read-only file refuses it and keeps its
    // times, without error; a read-only folder still takes them.
    test::SetWritable(a, false);
    // A folder named ro is made read-only to contrast with the read-only file.
    const auto ro = up.path() / "ro";
    std::filesystem::create_directory(ro);
    test::SetWritable(ro, false);
    test::RawFtp ftp = loggedIn();
    struct Case {
        std::string_view command, reply;
        // True only where the command targets ro and its modification time is expected to move.
        bool folderChanges;
    };
    static constexpr std::array kCases{
        Case{"MFMT 20100101120001 a.zip", "213 Modify=20100101120001 /a.zip\r\n", false},
        Case{"MDTM 20100101120000 a.zip", "253 Date/time changed okay.\r\n", false},
        Case{"SITE UTIME 20100101120000 a.zip", "200 CHMOD command successful.\r\n", false},
        Case{"SITE UTIME a.zip 20100101120000 20100101120000 20100101120000 UTC", "200 CHMOD command successful.\r\n",
             false},
        Case{"MFCT 20100101120001 a.zip", "213 CreateTime=20100101120001 /a.zip\r\n", false},
        Case{"MFF Modify=20100101120001;Windows.lastaccesstime=20100101120001; a.zip",
             "213 Modify=20100101120001;Windows.lastaccesstime=20100101120001; /a.zip\r\n", false},
        Case{"MFMT 20100101120001 ro", "213 Modify=20100101120000 /ro\r\n", true},
    };
    // Both a and ro are reset for every case, so a change from one case cannot satisfy the next.
    for (const auto& [command, reply, folderChanges] : kCases) {
        SetTimes(a, k20090503_101531, k20090503_101531);
        SetTimes(ro, k20090503_101531, k20090503_101531);
        EXPECT_EQ(ftp.command(std::string(command)), reply) << command;
        // The access time is checked too, because the MFF and four-argument SITE UTIME cases name
        // it.
        EXPECT_EQ(TimesOf(a).access, k20090503_101531) << command;
        EXPECT_EQ(TimesOf(a).modified, k20090503_101531) << command;
        // Only the MFMT on ro moves a time, to k20100101_120000 with the odd second cut, while
        // every a.zip case leaves a untouched despite replies echoing the sent time.
        EXPECT_EQ(TimesOf(ro).modified, folderChanges ? k20100101_120000 : k20090503_101531) << command;
    }
    // Write access to ro is given back once the cases have run.
    test::SetWritable(ro, true);
}

TEST_F(FileServiceTimes, Attributes) {
    test::RawFtp ftp = loggedIn();
    // On the host, +R shows as the owner losing write permission.
    EXPECT_EQ(ftp.command("SITE ATTRIB +R a.zip"),
              "220-site attrib : +FILE_ATTRIBUTE_READONLY\r\n220 site attrib done, total 1 attributes changed.\r\n");
    EXPECT_FALSE(OwnerMayWrite(a));
    // A lowercase n is accepted and the NORMAL attribute gives write permission back.
    EXPECT_EQ(ftp.command("SITE ATTRIB +n a.zip"),
              "220-site attrib : +FILE_ATTRIBUTE_NORMAL\r\n220 site attrib done, total 1 attributes changed.\r\n");
    EXPECT_TRUE(OwnerMayWrite(a));
    // The reply lists READONLY, ARCHIVE, SYSTEM, HIDDEN in that order, not in the HSAR order sent,
    // and counts four changes.
    EXPECT_EQ(ftp.command("SITE ATTRIB +HSAR b.zip"),
              "220-site attrib : +FILE_ATTRIBUTE_READONLY\r\n220-site attrib : +FILE_ATTRIBUTE_ARCHIVE\r\n"
              "220-site attrib : +FILE_ATTRIBUTE_SYSTEM\r\n220-site attrib : +FILE_ATTRIBUTE_HIDDEN\r\n"
              "220 site attrib done, total 4 attributes changed.\r\n");
    EXPECT_FALSE(OwnerMayWrite(b));
    // Refused forms are an unknown letter, N combined with another letter, a bare sign and a
    // letter without a sign; each gives the same 550 text.
    for (const char* bad : {"SITE ATTRIB +X a.zip", "SITE ATTRIB +NR a.zip", "SITE ATTRIB + a.zip",
                            "SITE ATTRIB R a.zip"})
        EXPECT_EQ(ftp.command(bad), "550  failed, invalid attribute.\r\n") << bad;
    // A missing name still reports one attribute changed.
    EXPECT_EQ(ftp.command("SITE ATTRIB +R missing"),
              "220-site attrib : +FILE_ATTRIBUTE_READONLY\r\n220 site attrib done, total 1 attributes changed.\r\n");

    // MFF reads the attributes back: read-only and archive; all bits for a missing name.
    EXPECT_EQ(ftp.command("MFF Win32.ea=1; a.zip"), "213 Win32.ea=0x00000021; /a.zip\r\n");
    EXPECT_FALSE(OwnerMayWrite(a));
    // 128 is the Windows NORMAL value; the reply then shows only the archive bit 0x20.
    EXPECT_EQ(ftp.command("MFF Win32.ea=128; a.zip"), "213 Win32.ea=0x00000020; /a.zip\r\n");
    // A missing name reads back with every bit set.
    EXPECT_EQ(ftp.command("MFF Win32.ea=1; missing"), "213 Win32.ea=0xFFFFFFFF; /missing\r\n");
}

TEST_F(FileServiceTimes, ChecksumsAgreeWithTheSystemTools) {
#ifdef _WIN32
    GTEST_SKIP() << "the sums are checked against Linux's md5sum, sha1sum and Python";
#endif
    test::TempDir scratch;
    // tail holds bytes 1000 to 1024 of a (25 bytes); middle holds the 90 bytes from offset 10 up
    // to 100, so "XCRC a.zip 10 100" takes an end offset, not a length.
    const auto tail = scratch.write("tail", test::ReadFile(a).substr(1000));
    const auto middle = scratch.write("middle", test::ReadFile(a).substr(10, 90));
    const auto tool = [](const char* program, const std::filesystem::path& file) {
        // md5sum prints 32 hex digits and sha1sum 40, told apart by the program's first letter;
        // they are uppercased to match the server's replies.
        std::string sum = test::Run({program, file.string()}).out.substr(0, program[0] == 'm' ? 32 : 40);
        for (char& c : sum) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return sum;
    };
    const auto crc = [](const std::filesystem::path& file) {
        // Python's zlib.crc32 gives the reference CRC-32, printed as eight uppercase hex digits.
        const auto r = test::Run({test::kDebianPython, "-c",
                                  "import sys, zlib; print('%08X' % zlib.crc32(open(sys.argv[1], 'rb').read()))",
                                  file.string()});
        return r.out.substr(0, 8);
    };

    test::RawFtp ftp = loggedIn();
    struct Case {
        std::string command, reply;
    };
    // An end of 0 or one past the file both run to the end, as the tail cases show; X-commands
    // answer 250, MD5 251 and MMD5 252, the last joining entries with a comma and no space.
    const std::vector<Case> cases{
        {"XCRC a.zip", "250 " + crc(a)},
        {"XCRC \"a.zip\" 1000", "250 " + crc(tail)},
        {"XCRC a.zip 1000 0", "250 " + crc(tail)},
        {"XCRC a.zip 1000 99999", "250 " + crc(tail)},
        {"XCRC a.zip 10 100", "250 " + crc(middle)},
        {"XMD5 a.zip", "250 " + tool("md5sum", a)},
        {"XMD5 a.zip 1000", "250 " + tool("md5sum", tail)},
        {"XSHA1 a.zip", "250 " + tool("sha1sum", a)},
        {"XSHA1 \"/sub/../a.zip\" 10 100", "250 " + tool("sha1sum", middle)},
        {"MD5 a.zip", "251 " + tool("md5sum", a)},
        {"MMD5 a.zip, b.zip", "252 a.zip " + tool("md5sum", a) + ",b.zip " + tool("md5sum", b)},
        {"XCRC missing", "550 " + openError("missing")},
        {"XSHA1 sub", "550 Cannot open file \"/sub\". " + test::TextOf(test::Fault::IsAFolder)},
        {"MD5 missing", "504 " + openError("missing")},
        {"MMD5 a.zip,missing", "504 " + openError("missing")},
        {"XCRC", "501 Error in parameters to XCRC"},
        {"XMD5 a.zip x", "501 Error in parameters to XMD5"},
    };
    // The table omits the CRLF that every reply ends with; it is added here.
    for (const auto& [command, reply] : cases) EXPECT_EQ(ftp.command(command), reply + "\r\n") << command;
}

TEST_F(FileServiceTimes, FileBeingDownloadedStaysAvailable) {
    // 8 MiB of 'd', for a download that is still under way while another session works on the same
    // file.
    const std::string big(8 << 20, 'd');
    const auto file = up.write("big.zip", big);
    test::RawFtp downloader = loggedIn();
    // The passive socket is not read until the end, so the RETR stays open while the second
    // session hashes, queries and re-times the file.
    test::TestSocket stalled = downloader.passive();
    ASSERT_EQ(downloader.command("RETR big.zip"), "150 File status okay; about to open data connection.\r\n");

    test::RawFtp other = loggedIn();
    EXPECT_EQ(other.command("XMD5 big.zip").substr(0, 4), "250 ");
    EXPECT_EQ(other.command("MDTM big.zip").substr(0, 4), "213 ");
    // Setting the time succeeds while the file is open for the download.
    EXPECT_EQ(other.command("MFMT 20100101120000 big.zip"), "213 Modify=20100101120000 /big.zip\r\n");
    EXPECT_EQ(TimesOf(file).modified, k20100101_120000);
    // The download still delivers the full original bytes; EXPECT_TRUE on == keeps a failure from
    // printing both 8 MiB strings.
    EXPECT_TRUE(stalled.readToEnd() == big);
    EXPECT_EQ(downloader.reply(), "226 Closing data connection.\r\n");
}

}  // namespace
}  // namespace quorvel
