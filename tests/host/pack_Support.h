#pragma once
// Helpers of the packing tests: a front end that records what the user would see, game-folder
// fixtures with fixed modification times, and a look into archives through Python's zipfile.
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "host/UploadFolder.h"
#include "tests/support/Process.h"
#include "util/Frontend.h"

namespace quorvel::test {

// Records the messages and what packing reports: its busy part, its rows and its listing.
class PackRecorder : public Frontend, public PackEvents {
public:
    void showMessage(Notice kind, const std::string& text) override { messages.emplace_back(kind, text); events.push_back(text); }
    void packStarted() override { events.push_back("pack started"); }
    void archivePacked(int count, const ListRecord& row) override {
        rows.push_back(row);
        archives = count;
    }
    void packEnded() override { events.push_back("pack ended"); }
    void uploadListing(std::vector<std::string> names) override { listing = std::move(names); }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : messages) t.push_back(m.second);
        return t;
    }
    std::vector<std::pair<Notice, std::string>> messages;
    std::vector<std::string> events;
    std::vector<ListRecord> rows;
    int archives = -1;  // the count last reported
    std::vector<std::string> listing{"not reported"};
};

// Sets a file's modification time to a UTC calendar time.
inline void SetModified(const std::filesystem::path& file, int year, int month, int day, int hour, int minute,
                        int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const timespec t{::timegm(&tm), 0};
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// One line per entry: "name method y-m-d h:m:s crc-ok size", read by Python's zipfile.
inline std::string ZipfileListing(const std::filesystem::path& archive) {
    static const char* kScript = R"(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        data = z.read(i.filename)
        ok = zlib.crc32(data) == i.CRC
        print(i.filename, i.compress_type, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, ok, i.file_size)
)";
    auto r = Run({kDebianPython, "-c", kScript, archive.string()});
    return r.exitCode == 0 ? r.out : "python failed: " + r.err;
}

}  // namespace quorvel::test
