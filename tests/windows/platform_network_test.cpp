// The host and the player's FTP engine on one Windows machine over loopback, where sendfile,
// pread and POSIX descriptors are not there to lean on: names outside ASCII, whole and resumed
// downloads, checksums of a range, and the process and file helpers the extraction relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "client/ExtractLeftovers.h"
#include "ftp/FtpClient.h"
#include "host/HostingService.h"
#include "tests/support/TempDir.h"
#include "util/FileAccess.h"
#include "util/FileMD5.h"
#include "util/FsPath.h"
#include "util/Processes.h"
#include "util/SettingsLocation.h"
#include "util/TextLog.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds repeatable text of exactly size bytes: a number worked out from the index, followed by a
// comma, except every thirteenth, which ends in CR LF. So i = 0 gives "0\r\n" and i = 1 gives
// "7919,". The CR LF pairs catch any newline translation along the way.
std::string Pattern(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) s += std::to_string(i * 7919 % 100003) + (i % 13 ? "," : "\r\n");
    // The last piece usually overshoots, so the text is cut to the exact size.
    s.resize(size);
    return s;
}

// Binary mode keeps CR LF pairs as stored, so comparisons see the exact bytes on disk.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets a fresh host serving up, with a client connected and logged in. The order
// matters: the client's port is read from the service only after start, and TearDown disconnects
// before the service stops.
class WindowsHost : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_unique<HostingService>([this](std::string line) { log.append(std::move(line)); });
        service->setLogin("MyLogin", "TeaKettles");
        service->setUploadFolder(Utf8Of(up.path()));
        service->start(0, 0);
        ftp.setEndpoint({"127.0.0.1", service->listeningPort(), "MyLogin", "TeaKettles"});
        ftp.connect();
        ftp.login();
    }
    void TearDown() override {
        ftp.disconnect();
        service->stop();
    }

    // up is the folder the host serves; player receives the downloads.
    TempDir up, player;
    TextLog log;
    std::unique_ptr<HostingService> service;
    FtpClient ftp;
};

TEST_F(WindowsHost, AFileWithANameOutsideAsciiIsListedSizedAndFetchedByteForByte) {
    // Larger than one read block, with line ends that a text-mode descriptor would change.
    const std::string content = Pattern(700 * 1024 + 17);
    std::ofstream(up.path() / fs::path(u8"ä ö.pbo.zip"), std::ios::binary) << content;

    const auto listing = ftp.list();
    EXPECT_NE(std::find_if(listing.begin(), listing.end(),
                           [](const std::string& line) { return line.find("ä ö.pbo.zip") != std::string::npos; }),
              listing.end());
    // SIZE must report the byte count on disk, 716817 here.
    EXPECT_EQ(ftp.size("ä ö.pbo.zip"), static_cast<std::int64_t>(content.size()));

    const fs::path local = player.path() / fs::path(u8"ä ö.pbo.zip");
    ftp.get("ä ö.pbo.zip", Utf8Of(local));
    EXPECT_EQ(ReadAll(local), content);
}

TEST_F(WindowsHost, ADownloadResumesAfterThePartAlreadyThereAndReplacesNothingBeforeIt) {
    const std::string content = Pattern(300 * 1024);
    std::ofstream(up.path() / "b.pbo.zip", std::ios::binary) << content;
    // Three prefixes: one byte, exactly 4096 bytes, and all but the last byte, which leaves one
    // byte of 307200 to fetch. Each partial file holds the true prefix, and the third argument of
    // get is the offset to resume from.
    for (const std::size_t kept : {std::size_t{1}, std::size_t{4096}, content.size() - 1}) {
        const fs::path partial = player.path() / ("b.part" + std::to_string(kept));
        std::ofstream(partial, std::ios::binary) << content.substr(0, kept);
        ftp.get("b.pbo.zip", Utf8Of(partial), static_cast<std::int64_t>(kept));
        EXPECT_EQ(ReadAll(partial), content) << "kept " << kept;
    }
}

TEST_F(WindowsHost, AFileOpenForWritingElsewhereIsStillServed) {
    const std::string content = Pattern(64 * 1024);
    const fs::path served = up.path() / "c.pbo.zip";
    std::ofstream(served, std::ios::binary) << content;
    // The writer stays open to the end of the test, so the host has to read a file that another
    // handle holds for writing.
    OpenedFile writer = OpenForWriting(Utf8Of(served), false);
    ASSERT_TRUE(writer.fd) << writer.error;
    const fs::path local = player.path() / "c.pbo.zip";
    ftp.get("c.pbo.zip", Utf8Of(local));
    EXPECT_EQ(ReadAll(local), content);
}

// Writing 11 bytes, cutting to 4 and appending 2 leaves "0123xy", 6 bytes. A read at offset 2 asks
// for 8 but gets the 4 that remain, and a read at offset 6, the end, gets 0.
TEST(WindowsFiles, ReadAtWriteResizeAndTimesWorkOnDescriptorsOfWideNames) {
    TempDir dir;
    const std::string path = Utf8Of(dir.path() / fs::path(u8"Мод.bin"));
    {
        OpenedFile out = OpenForWriting(path, true);
        ASSERT_TRUE(out.fd) << out.error;
        EXPECT_EQ(WriteAll(out.fd.get(), "0123456789\n", 11), 0);
        EXPECT_EQ(ResizeOpenFile(out.fd.get(), 4), 0);
        EXPECT_EQ(WriteAll(out.fd.get(), "xy", 2), 0);  // at the end after resizing
        EXPECT_EQ(SetOpenFileTimes(out.fd.get(), 1'000'000'000, 1'000'000'000), 0);
    }
    OpenedFile in = OpenForReading(path);
    ASSERT_TRUE(in.fd) << in.error;
    int error = 0;
    EXPECT_EQ(SizeOfOpenFile(in.fd.get(), error), 6);
    char buffer[8] = {};
    EXPECT_EQ(ReadAt(in.fd.get(), buffer, sizeof buffer, 2, error), 4);
    EXPECT_EQ(std::string(buffer, 4), "23xy");
    EXPECT_EQ(ReadAt(in.fd.get(), buffer, sizeof buffer, 6, error), 0);
    // The time set through the descriptor must be the one the file system reports, in whole
    // seconds since the epoch.
    const auto written = fs::last_write_time(FsPath(path));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::file_clock::to_sys(written).time_since_epoch()).count(),
              1'000'000'000);
    // A missing file gives an empty descriptor rather than an exception.
    EXPECT_FALSE(OpenForReading(Utf8Of(dir.path() / "missing")).fd);
}

TEST(WindowsFiles, UniqueFilesNeverReuseAName) {
    TempDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        // CreateUniqueFile replaces the XXXXXX run in name itself, which the find below checks;
        // twenty names gathered in a set must stay twenty.
        std::string name = Utf8Of(dir.path() / "t-XXXXXX");
        OpenedFile file = CreateUniqueFile(name);
        ASSERT_TRUE(file.fd) << file.error;
        EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(WindowsProcesses, ThisProcessRunsAndALeftoverOfAnEndedOneIsRecognised) {
    EXPECT_TRUE(ProcessRuns(CurrentProcessId()));
    // Process numbers on Windows are multiples of four; this one is never given out.
    EXPECT_FALSE(ProcessRuns(4'000'000'001));
    // The process number sits between ".extract-" and the next dash; a name whose process does not
    // run is a leftover, and one naming this process is not.
    EXPECT_TRUE(IsLeftoverOfEndedRun(".extract-4000000001-abc123"));
    EXPECT_FALSE(IsLeftoverOfEndedRun(".extract-" + std::to_string(CurrentProcessId()) + "-abc123"));
    // ProgramPath must name an existing file, here the running test executable.
    EXPECT_TRUE(fs::exists(FsPath(ProgramPath())));
}

}  // namespace
}  // namespace quorvel
