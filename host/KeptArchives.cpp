#include "host/KeptArchives.h"

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

#include "inventory/ListFiles.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

struct ZipClose {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The library turns the stored MS-DOS words into a time through the local zone; undo that, so
// the stored words can be compared with those the writer makes (UTC, no zone shift).
DosStamp StoredStamp(std::time_t libraryTime) {
    std::tm fields{};
    if (!::localtime_r(&libraryTime, &fields)) return {};
    return DosStampFromUnix(::timegm(&fields));
}

// Reading an entry to its end makes the library compare its data with the stored CRC.
bool DataCheck(zip_t* zip, zip_uint64_t index, std::vector<char>& buffer) {
    const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip, index, 0));
    if (!file) return false;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
    }
}

}  // namespace

KeptArchives::KeptArchives(const std::string& uploadFolder) {
    std::ifstream in(JoinPath(uploadFolder, kServerListFile), std::ios::binary);
    std::array<unsigned char, ListRecord::kSize> bytes;
    while (in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        const ListRecord record = ListRecord::decode(bytes.data());
        // Only a plain name can be an archive of the upload folder; anything else is passed over.
        const std::string& name = record.DownloadName;
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) continue;
        archives_.insert(record.DownloadName);
        records_.emplace(record.DownloadName, record.AddonName, record.CrcKey);
    }
}

bool KeptArchives::recorded(const std::string& archiveName, const std::string& addonName,
                            const std::string& key) const {
    return records_.contains({archiveName, addonName, key});
}

bool ArchiveMatches(const std::string& path, const std::vector<ZipInput>& inputs) {
    int error = 0;
    const std::unique_ptr<zip_t, ZipClose> zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip || zip_get_num_entries(zip.get(), 0) != static_cast<zip_int64_t>(inputs.size())) return false;

    std::map<std::string, const ZipInput*> expected;
    for (const auto& input : inputs) expected.emplace(input.entryName, &input);
    std::vector<char> buffer(128 * 1024);
    for (zip_uint64_t i = 0; i < inputs.size(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) return false;
        const auto it = expected.find(st.name);
        struct stat file {};
        if (it == expected.end() || ::stat(it->second->path.c_str(), &file) != 0) return false;
        const DosStamp now = DosStampFromUnix(file.st_mtime), stored = StoredStamp(st.mtime);
        if (st.size != static_cast<zip_uint64_t>(file.st_size) || now.date != stored.date || now.time != stored.time)
            return false;
        expected.erase(it);
        if (!DataCheck(zip.get(), i, buffer)) return false;
    }
    return true;
}

}  // namespace quorvel
