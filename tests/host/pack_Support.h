#pragma once
// Helpers of the packing tests: a front end that records what the user would see, game-folder
// fixtures with fixed modification times, and a look into archives through Python's zipfile
// (libzip on Windows, where Python is not at hand).
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#endif

#include "host/UploadFolder.h"
#include "tests/support/FileStamps.h"
#include "tests/support/Process.h"
#include "util/FsPath.h"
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
    const std::int64_t t = UtcSeconds(year, month, day, hour, minute, second);
    SetStamps(file, t, t);
}

// One line per entry: "name method y-m-d h:m:s crc-ok size", read by Python's zipfile.
inline std::string ZipfileListing(const std::filesystem::path& archive) {
#ifdef _WIN32
    // The same lines through libzip. It gives the MS-DOS stamp as a local time_t, which local
    // time turns back into the stamp's own fields.
    int error = 0;
    zip_t* zip = zip_open(Utf8Of(archive).c_str(), ZIP_RDONLY, &error);
    if (!zip) return "libzip failed: " + std::to_string(error);
    std::string out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t got = file ? zip_fread(file, data.data(), data.size()) : -1;
        if (file) zip_fclose(file);
        const bool ok = got == static_cast<zip_int64_t>(data.size()) &&
                        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())) == st.crc;
        std::tm t{};
        localtime_s(&t, &st.mtime);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        out += std::string(st.name) + " " + std::to_string(st.comp_method) + " " + stamp + " " + (ok ? "True" : "False") +
               " " + std::to_string(st.size) + "\n";
    }
    zip_discard(zip);
    return out;
#endif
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

// Whether every entry of the archive reads back whole with its CRC: by Info-ZIP's unzip, or by
// libzip on Windows.
inline bool ArchiveTestsSound(const std::filesystem::path& archive) {
#ifdef _WIN32
    const std::string listing = ZipfileListing(archive);
    return !listing.empty() && listing.rfind("libzip failed", 0) != 0 && listing.find(" False ") == std::string::npos;
#else
    return Run({"unzip", "-tqq", archive.string()}).exitCode == 0;
#endif
}

}  // namespace quorvel::test
