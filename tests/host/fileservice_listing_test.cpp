// The upload-folder file service over real files: listings, facts, sizes, downloads, status,
// and names that must never reach outside the upload folder.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/host/service_Support.h"
#include "tests/support/FileStamps.h"
#include "tests/support/UtcTimeZone.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed stamp is reported
// but the calling test keeps running. Both stamps passed to SetStamps get the same value.
void SetTimes(const fs::path& path, std::time_t modified) {
    ASSERT_TRUE(test::SetStamps(path, modified, modified)) << path;
}

// Every listing line, fact and MLST modify value below expects this one stamp. It is shown in UTC
// because the fixture holds a UTC time zone for as long as it lives.
constexpr std::time_t k20090503 = 1241345730;  // 2009-05-03 10:15:30 UTC

// The fixture writes the tree, gives five entries one stamp and makes "ro" read-only. Only then
// does it start the hosted service, so the service sees the finished tree.
class FileServiceListing : public test::HostedFolder {
protected:
    void SetUp() override {
        // 1025 bytes of 'a' whose last 25 (offsets 1000 to 1024) become 'z'. A download restarted
        // at 1000 must therefore return exactly 25 'z' bytes.
        std::string content(1025, 'a');
        content.replace(1000, 25, std::string(25, 'z'));
        up.write("a.zip", content);
        up.write("b.zip", "");
        up.write("rw/a.zip", "in rw");
        fs::create_directory(up.path() / "ro");
        // Stamps are set after all writes, because writing rw/a.zip changes the modification time
        // of its folder rw.
        for (const char* name : {"a.zip", "b.zip", "rw/a.zip", "rw", "ro"}) SetTimes(up.path() / name, k20090503);
        test::SetWritable(up.path() / "ro", false);
        HostedFolder::SetUp();
    }

    std::string localName(const std::string& relative) const { return (up.path() / relative).string(); }

private:
    // Kept as a member so the time zone stays UTC for the whole test, which keeps the listing
    // times independent of the host's zone.
    test::UtcTimeZone utc_;
};

TEST_F(FileServiceListing, LongListingOfTheRoot) {
    test::RawFtp ftp = loggedIn();
    // Fetch gives the preliminary reply, the bytes of the data connection and the final reply
    // separately.
    const auto t = Fetch(ftp, "LIST");
    EXPECT_EQ(t.preliminary, "125 Opening ASCII mode data connection for /bin/ls.\r\n");
    // Wine keeps no read-only attribute on folders: "ro" is then listed as the writable one is.
    const bool roKept = !test::OwnerMayWrite(up.path() / "ro");
    // Files are listed read-only and the writable folder rw as dr--r--r--. The listing of "ro"
    // depends on whether the platform kept its read-only state.
    EXPECT_EQ(t.data,
              "total 2\r\n"
              "-r--r--r--   1 root     root         1025 May 03  2009 a.zip\r\n"
              "-r--r--r--   1 root     root            0 May 03  2009 b.zip\r\n" +
                  std::string(roKept ? "dr-xr-xr-x" : "dr--r--r--") +
                  "   1 root     root          512 May 03  2009 ro\r\n"
                  "dr--r--r--   1 root     root          512 May 03  2009 rw\r\n");
    EXPECT_EQ(t.final, "226 Closing data connection.\r\n");

    // With -a the "." and ".." entries are listed as well.
    const auto all = Fetch(ftp, "LIST -a");
    EXPECT_NE(all.data.find(" .\r\n"), std::string::npos);
    EXPECT_NE(all.data.find(" ..\r\n"), std::string::npos);

    // With -s each line starts with a block count in a four-wide column: 2 for the 1025-byte file
    // and 0 for the empty one.
    const auto blocks = Fetch(ftp, "LIST -s");
    EXPECT_NE(blocks.data.find("\r\n   2 -r--r--r--   1 root     root         1025 May 03  2009 a.zip\r\n"),
              std::string::npos);
    EXPECT_NE(blocks.data.find("\r\n   0 -r--r--r--   1 root     root            0 May 03  2009 b.zip\r\n"),
              std::string::npos);
}

TEST_F(FileServiceListing, ListingsOfOtherPaths) {
    test::RawFtp ftp = loggedIn();
    struct Case {
        std::string_view command, data;
    };
    // A file or a missing name still ends in 226, with an empty "total 0" listing. Backslashes act
    // as separators and ".." at the root stays at the root, so "..\\rw\\" lists rw. "-l" turns
    // NLST into the long form, and doubled separators collapse.
    static constexpr std::array kCases{
        Case{"LIST a.zip", "total 0\r\n"},
        Case{"LIST missing", "total 0\r\n"},
        Case{"LIST rw", "total 1\r\n-r--r--r--   1 root     root            5 May 03  2009 a.zip\r\n"},
        Case{"LIST -l ..\\rw\\", "total 1\r\n-r--r--r--   1 root     root            5 May 03  2009 a.zip\r\n"},
        Case{"NLST", "a.zip\r\nb.zip\r\nro\r\nrw\r\n"},
        Case{"NLST -l //rw//", "total 1\r\n-r--r--r--   1 root     root            5 May 03  2009 a.zip\r\n"},
        Case{"NLST missing", ""},
    };
    for (const auto& [command, data] : kCases) {
        const auto t = Fetch(ftp, std::string(command));
        EXPECT_EQ(t.data, data) << command;
        EXPECT_EQ(t.final, "226 Closing data connection.\r\n") << command;
    }
}

TEST_F(FileServiceListing, FactsOfMlsdAndMlst) {
    test::RawFtp ftp = loggedIn();
    const auto t = Fetch(ftp, "MLSD rw");
    EXPECT_EQ(t.preliminary, "125 File status okay; about to open data connection.\r\n");
    // "." and ".." first, as the directory search yields them, then the entries.
    EXPECT_EQ(t.data.substr(0, t.data.find("\r\n") + 2), "size=0;type=cdir;modify=20090503101530; .\r\n");
    EXPECT_NE(t.data.find("type=pdir;"), std::string::npos);
    EXPECT_NE(t.data.find("\r\nsize=5;type=file;modify=20090503101530; a.zip\r\n"), std::string::npos);

    struct Case {
        std::string_view command, reply;
    };
    // MLST names the absolute FTP path: "rw\\a.zip" becomes "/rw/a.zip" and "ro/" loses its
    // trailing slash. Folders report size=0 and type=dir.
    static constexpr std::array kCases{
        Case{"MLST a.zip", "250-Begin\r\n  size=1025;type=file;modify=20090503101530; /a.zip\r\n250 End\r\n"},
        Case{"MLST rw\\a.zip", "250-Begin\r\n  size=5;type=file;modify=20090503101530; /rw/a.zip\r\n250 End\r\n"},
        Case{"MLST ro/", "250-Begin\r\n  size=0;type=dir;modify=20090503101530; /ro\r\n250 End\r\n"},
    };
    for (const auto& [command, reply] : kCases) EXPECT_EQ(ftp.command(std::string(command)), reply) << command;
    EXPECT_EQ(ftp.command("MLST missing"), test::SystemErrorReply("550", test::Fault::NoSuchFile));
    // MLST without an argument describes the root folder itself.
    const std::string root = ftp.command("MLST");
    EXPECT_NE(root.find(";type=dir;"), std::string::npos);
    EXPECT_NE(root.find("; /\r\n250 End\r\n"), std::string::npos);
}

TEST_F(FileServiceListing, SizesAndDownloads) {
    test::RawFtp ftp = loggedIn();
    // SIZE gives this same text for a folder and for a missing name alike.
    const std::string noSuch = "550 Requested action aborted: local error in processing.\r\n";
    struct SizeCase {
        std::string_view name;
        bool found;
        std::string_view size;
    };
    // "/../a.zip" resolves to "/a.zip" because ".." cannot climb above the root. The folder "rw"
    // has no size.
    static constexpr std::array kSizes{
        SizeCase{"a.zip", true, "1025"}, SizeCase{"/../a.zip", true, "1025"}, SizeCase{"rw\\a.zip", true, "5"},
        SizeCase{"b.zip", true, "0"},    SizeCase{"rw", false, ""},          SizeCase{"missing", false, ""},
    };
    for (const auto& [name, found, size] : kSizes)
        EXPECT_EQ(ftp.command("SIZE " + std::string(name)), found ? "213 " + std::string(size) + "\r\n" : noSuch)
            << name;

    const std::string whole = test::ReadFile(up.path() / "a.zip");
    struct RetrCase {
        std::string_view name, data;
    };
    // A vector rather than a constexpr array, because whole is read from disk at run time.
    const std::vector<RetrCase> retrievals{{"../a.zip", whole}, {"/../a.zip", whole}, {"sub/../a.zip", whole},
                                           {"rw\\a.zip", "in rw"}, {"//rw//a.zip", "in rw"}};
    for (const auto& [name, data] : retrievals) {
        const auto t = Fetch(ftp, "RETR " + std::string(name));
        EXPECT_EQ(t.preliminary, "150 File status okay; about to open data connection.\r\n") << name;
        EXPECT_EQ(t.data, data) << name;
        EXPECT_EQ(t.final, "226 Closing data connection.\r\n") << name;
    }

    // REST 1000 makes the next RETR start at offset 1000, so it sends bytes 1000 to 1024, all 'z'.
    ftp.command("REST 1000");
    EXPECT_EQ(Fetch(ftp, "RETR a.zip").data, std::string(25, 'z'));

    // Replies name the FTP path, never where the upload folder lies on the host.
    const std::string noSuchFile = test::TextOf(test::Fault::NoSuchFile) + "\r\n";
    // A failed open is answered in place of the preliminary reply, and the message quotes the
    // resolved FTP path.
    EXPECT_EQ(Fetch(ftp, "RETR missing").preliminary, "550 Cannot open file \"/missing\". " + noSuchFile);
    EXPECT_EQ(Fetch(ftp, "RETR rw").preliminary,
              "550 Cannot open file \"/rw\". " + test::TextOf(test::Fault::IsAFolder) + "\r\n");
    // "//rw//../etc/passwd" resolves to "/etc/passwd", which is looked up inside the upload folder
    // and is not found there.
    EXPECT_EQ(Fetch(ftp, "RETR //rw//../etc/passwd").preliminary, "550 Cannot open file \"/etc/passwd\". " + noSuchFile);
}

TEST_F(FileServiceListing, NothingOutsideTheUploadFolderIsReached) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that a test cannot count on";
#endif
    test::TempDir outside;
    outside.write("secret.zip", "secret");
    // One folder link and one file link point outside, and one file link points back inside.
    fs::create_directory_symlink(outside.path(), up.path() / "away");
    fs::create_symlink(outside.path() / "secret.zip", up.path() / "secret.zip");
    fs::create_symlink(up.path() / "a.zip", up.path() / "inside.zip");

    test::RawFtp ftp = loggedIn();
    const std::string noSuch = "550 Requested action aborted: local error in processing.\r\n";
    // The last name climbs with backslashed ".." toward the outside folder's own name. Because
    // ".." stops at the root, it resolves to a path under the upload folder.
    const std::vector<std::string> names{"secret.zip", "away/secret.zip", "away\\secret.zip",
                                         "..\\..\\" + outside.path().filename().string() + "\\secret.zip"};
    for (const auto& name : names) {
        EXPECT_EQ(ftp.command("SIZE " + name), noSuch) << name;
        EXPECT_EQ(Fetch(ftp, "RETR " + name).preliminary.substr(0, 4), "550 ") << name;
        // An unreachable name is listed just like a missing one.
        EXPECT_EQ(Fetch(ftp, "LIST " + name).data, "total 0\r\n") << name;
        // MLST failures are multi-line replies, hence "550-".
        EXPECT_EQ(ftp.command("MLST " + name).substr(0, 4), "550-") << name;
    }
    EXPECT_EQ(Fetch(ftp, "LIST away").data, "total 0\r\n");
    EXPECT_EQ(Fetch(ftp, "RETR inside.zip").data.size(), 1025u);  // a link that stays inside works

    // Listings leave out what no other command reaches, even when its time could not be shown.
    SetTimes(outside.path() / "secret.zip", 157766400);  // 1975-01-01
    for (const char* command : {"LIST", "NLST", "MLSD", "LIST -a"}) {
        const auto t = Fetch(ftp, command);
        EXPECT_EQ(t.final, "226 Closing data connection.\r\n") << command;
        EXPECT_EQ(t.data.find("secret.zip"), std::string::npos) << command;
        EXPECT_EQ(t.data.find("away"), std::string::npos) << command;
        EXPECT_NE(t.data.find("inside.zip"), std::string::npos) << command;
    }

    // The length is given explicitly so the embedded NUL stays in the line. The command must fail
    // rather than be cut at the NUL to "a.zip".
    ftp.sendRaw(std::string("SIZE a.zip\0/x\r\n", 15));
    EXPECT_EQ(ftp.reply(), noSuch);
    ftp.sendRaw(std::string("RETR a.zip\0\r\n", 13));
    // Without a data connection RETR answers 425 before the name counts. Once a passive channel
    // exists, the same NUL name gives 550.
    EXPECT_EQ(ftp.reply().substr(0, 4), "425 ");  // no data connection was set up
    test::TestSocket channel = ftp.passive();
    ftp.sendRaw(std::string("RETR a.zip\0\r\n", 13));
    EXPECT_EQ(ftp.reply().substr(0, 4), "550 ");
}

// A name holding a line break would add lines of its own to a listing (a file that is not there,
// of any size); such names are left out, and the rest is listed as usual.
TEST_F(FileServiceListing, NamesWithLineBreaksAreLeftOut) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows allows no line breaks in names";
#endif
    // Each name holds a different line break (CR LF, LF alone, CR alone) followed by text shaped
    // like a listing or fact line.
    up.write("x\r\n-r--r--r--   1 root     root       999999 May 03  2009 fake.zip", "");
    up.write("y\nsize=999999;type=file;modify=20090503101530; fake.zip", "");
    up.write("z\rfake.zip", "");
    test::RawFtp ftp = loggedIn();
    for (const char* command : {"LIST", "NLST", "MLSD"}) {
        const auto t = Fetch(ftp, command);
        EXPECT_EQ(t.final, "226 Closing data connection.\r\n") << command;
        EXPECT_EQ(t.data.find("fake.zip"), std::string::npos) << command << "\n" << t.data;
        EXPECT_NE(t.data.find("a.zip"), std::string::npos) << command;
    }
    // NLST must equal the tree from SetUp exactly, so the three names leave no partial lines
    // behind.
    EXPECT_EQ(Fetch(ftp, "NLST").data, "a.zip\r\nb.zip\r\nro\r\nrw\r\n");
}

TEST_F(FileServiceListing, EmptyUploadFolderSettingServesNothing) {
    // With an empty setting nothing is served: an empty listing and failing SIZE and RETR.
    service->setUploadFolder("");
    test::RawFtp ftp = loggedIn();
    EXPECT_EQ(Fetch(ftp, "LIST").data, "total 0\r\n");
    EXPECT_EQ(ftp.command("SIZE a.zip"), "550 Requested action aborted: local error in processing.\r\n");
    EXPECT_EQ(Fetch(ftp, "RETR a.zip").preliminary.substr(0, 4), "550 ");
    // The new folder applies to the session that is already open, without logging in again.
    service->setUploadFolder(up.str());  // replaced while running: the next command sees it
    EXPECT_EQ(ftp.command("SIZE a.zip"), "213 1025\r\n");
}

// The old stamp fails the whole folder listing with InvalidArgument. LIST and STAT answer 450,
// while MLSD and MLST answer 550.
TEST_F(FileServiceListing, EntryWithTimeBefore1980FailsItsFolderListing) {
    up.write("old/x.zip", "x");
    SetTimes(up.path() / "old/x.zip", 157766400);  // 1975-01-01
    test::RawFtp ftp = loggedIn();
    using test::Fault, test::SystemErrorReply;
    EXPECT_EQ(Fetch(ftp, "LIST old").preliminary, SystemErrorReply("450", Fault::InvalidArgument));
    EXPECT_EQ(Fetch(ftp, "MLSD old").preliminary, SystemErrorReply("550", Fault::InvalidArgument));
    EXPECT_EQ(ftp.command("STAT old"), SystemErrorReply("450", Fault::InvalidArgument));
    EXPECT_EQ(ftp.command("MLST old/x.zip"), SystemErrorReply("550", Fault::InvalidArgument));
}

TEST_F(FileServiceListing, StatusLines) {
    test::RawFtp ftp = loggedIn();
    ftp.command("TYPE I");
    const std::string reply = ftp.command("STAT");
    // The first line carries the connection address, which varies, so only the lines after it are
    // compared exactly.
    ASSERT_EQ(reply.substr(0, 17), "211-Connected to ");
    EXPECT_EQ(reply.substr(reply.find("\r\n") + 2),
              "      Logged in as MyLogin\r\n"
              "      TYPE: BINARY, FORM: Nonprint; STRUcture: File; transfer MODE: STREAM\r\n"
              "      No Data Connection\r\n"
              "211 End of Status\r\n");
    // The passive socket is kept in channel so that the next STAT reports an active data
    // connection.
    test::TestSocket channel = ftp.passive();
    EXPECT_NE(ftp.command("STAT").find("      Data Connection Active\r\n"), std::string::npos);

    // STAT with a path sends the listing over the control connection, with each line prefixed
    // "213-" and the preliminary text as the first line.
    const std::string listing = ftp.command("STAT -a rw");
    EXPECT_EQ(listing,
              "213-File status okay; about to open data connection.\r\n"
              "213-total 1\r\n"
              "213--r--r--r--   1 root     root            5 May 03  2009 a.zip\r\n"
              "213 End of Status\r\n");
}

TEST_F(FileServiceListing, ConcurrentDownloadsOfOneFileAllSucceed) {
    // 8 << 20 is 8388608 bytes.
    const std::string big(8 << 20, 'q');
    up.write("big.zip", big);
    test::RawFtp first = loggedIn();
    // The first session opens a passive channel and starts RETR but reads nothing yet, so its
    // download stays open.
    test::TestSocket stalled = first.passive();
    ASSERT_EQ(first.command("RETR big.zip"), "150 File status okay; about to open data connection.\r\n");
    // While the first download is open and unread, a second one and the size both work.
    test::RawFtp second = loggedIn();
    EXPECT_EQ(second.command("SIZE big.zip"), "213 " + std::to_string(big.size()) + "\r\n");
    const auto t = Fetch(second, "RETR big.zip");
    EXPECT_EQ(t.final, "226 Closing data connection.\r\n");
    EXPECT_TRUE(t.data == big);
    // The stalled download still delivers the whole file, and only then does the first session get
    // its final 226.
    EXPECT_TRUE(stalled.readToEnd() == big);
    EXPECT_EQ(first.reply(), "226 Closing data connection.\r\n");
}

}  // namespace
}  // namespace quorvel
