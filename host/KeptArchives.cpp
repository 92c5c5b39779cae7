#include "host/KeptArchives.h"

#include <array>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <libdeflate.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

#include "inventory/ListFiles.h"
#include "util/FileMD5.h"
#include "util/Paths.h"
#include "util/ZipOpen.h"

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
#ifdef _WIN32
    if (::localtime_s(&fields, &libraryTime) != 0) return {};
    return DosStampFromUnix(::_mkgmtime(&fields));
#else
    if (!::localtime_r(&libraryTime, &fields)) return {};
    return DosStampFromUnix(::timegm(&fields));
#endif
}

// Size and modification time (whole seconds) of an input file, links followed.
bool SizeAndTime(const std::string& path, std::uint64_t& size, std::time_t& modified) {
#ifdef _WIN32
    const auto facts = FileFactsOf(path);  // wide-character calls, so that names outside ASCII are found
    if (!facts) return false;
    size = facts->size;
    modified = static_cast<std::time_t>(facts->modifiedNs / 1'000'000'000);
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    modified = st.st_mtime;
#endif
    return true;
}

struct Buffers {
    std::vector<unsigned char> in = std::vector<unsigned char>(256 * 1024);
    std::vector<unsigned char> out = std::vector<unsigned char>(1024 * 1024);
};

// Reading an entry to its end makes the library compare its data with the stored CRC.
bool LibraryCheck(zip_t* zip, zip_uint64_t index, Buffers& buffers) {
    const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip, index, 0));
    if (!file) return false;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffers.out.data(), buffers.out.size());
        if (n < 0) return false;
        if (n == 0) return true;
    }
}

// Stored and Deflate entries are read as they lie in the archive and unpacked here, through
// large buffers and a fast CRC; the data check the same way as through the library.
bool DataCheck(zip_t* zip, zip_uint64_t index, const zip_stat_t& st, Buffers& buffers) {
    const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
    if (!(st.valid & ZIP_STAT_CRC) || !(deflated || st.comp_method == ZIP_CM_STORE))
        return LibraryCheck(zip, index, buffers);
    const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip, index, ZIP_FL_COMPRESSED));
    if (!file) return false;
    z_stream z{};
    if (deflated && inflateInit2(&z, -15) != Z_OK) return false;
    struct End {
        z_stream& z;
        bool active;
        ~End() {
            if (active) inflateEnd(&z);
        }
    } end{z, deflated};

    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool streamEnded = !deflated;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffers.in.data(), buffers.in.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (!deflated) {
            crc = libdeflate_crc32(crc, buffers.in.data(), static_cast<std::size_t>(n));
            size += static_cast<std::uint64_t>(n);
            continue;
        }
        if (streamEnded) return false;  // data after the end of the stream
        z.next_in = buffers.in.data();
        z.avail_in = static_cast<uInt>(n);
        // Until the input is used up and the output buffer was not filled: nothing is left pending.
        do {
            z.next_out = buffers.out.data();
            z.avail_out = static_cast<uInt>(buffers.out.size());
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) return false;
            const std::size_t made = buffers.out.size() - z.avail_out;
            crc = libdeflate_crc32(crc, buffers.out.data(), made);
            size += made;
            streamEnded = result == Z_STREAM_END;
        } while ((z.avail_in > 0 || z.avail_out == 0) && !streamEnded);
    }
    return streamEnded && size == st.size && crc == st.crc;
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

bool ArchiveMatches(const std::string& path, const std::vector<ZipInput>& inputs, bool checkData) {
    int error = 0;
    const std::unique_ptr<zip_t, ZipClose> zip(OpenZip(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip || zip_get_num_entries(zip.get(), 0) != static_cast<zip_int64_t>(inputs.size())) return false;

    std::map<std::string, const ZipInput*> expected;
    for (const auto& input : inputs) expected.emplace(input.entryName, &input);
    Buffers buffers;
    for (zip_uint64_t i = 0; i < inputs.size(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) return false;
        const auto it = expected.find(st.name);
        std::uint64_t size = 0;
        std::time_t modified = 0;
        if (it == expected.end() || !SizeAndTime(it->second->path, size, modified)) return false;
        const DosStamp now = DosStampFromUnix(modified), stored = StoredStamp(st.mtime);
        if (st.size != size || now.date != stored.date || now.time != stored.time) return false;
        expected.erase(it);
        if (checkData && !DataCheck(zip.get(), i, st, buffers)) return false;
    }
    return true;
}

}  // namespace quorvel
