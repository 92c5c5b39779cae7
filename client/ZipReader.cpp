#include "client/ZipReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>
#include <zip.h>

#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/ZipOpen.h"

namespace quorvel {

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

// Methods whose unpacking needs memory independent of what the archive states.
constexpr std::array kReadableMethods{ZIP_CM_STORE, ZIP_CM_DEFLATE};

// Unix hosts keep the mode in the high half of the external attributes; MS-DOS hosts only a
// read-only bit. Anything else gets the usual file mode.
constexpr std::uint32_t kDefaultMode = 0644;
constexpr std::uint8_t kOpsysDos = ZIP_OPSYS_DOS;
constexpr std::uint32_t kDosReadOnly = 1;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw Error("Cannot open archive \"" + path + "\". " + reason);
}

std::string LibraryError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The library turns the stored MS-DOS words into a time through the local zone; undo that,
// so the entry's date and time are taken as they are written (UTC, as the writer stores them).
std::time_t StoredTimeAsUtc(std::time_t libraryTime) { return LocalReadingAsUtc(libraryTime); }

std::uint32_t ModeOf(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return kDefaultMode;
    if (opsys == ZIP_OPSYS_UNIX) {
        const std::uint32_t mode = (attributes >> 16) & 0777;
        return mode != 0 ? mode : kDefaultMode;
    }
    if (opsys == kOpsysDos && (attributes & kDosReadOnly)) return kDefaultMode & ~0222u;
    return kDefaultMode;
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipReader::ZipReader(const std::string& path) : path_(path) {
    DirEntry st;
    if (!GetEntryInfo(path, st)) Fail(path, SystemErrorText(LastOSError()));
    if (st.isDirectory() || (st.attributes & Attr::System)) Fail(path, "It is not a file");
    if (st.size == 0) Fail(path, "The file is empty");
    int error = 0;
    // No comparison of local and central headers: writers that stream (data descriptors) state
    // sizes in the local header that the library's check refuses, although the archive is sound.
    // Each entry's data are still checked against its stated size and CRC while read.
    zip_ = OpenZip(path.c_str(), ZIP_RDONLY, &error);
    if (!zip_) Fail(path, LibraryError(error));
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    count_ = count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

ZipReader::~ZipReader() {
    if (zip_) zip_discard(zip_);
}

ZipEntryInfo ZipReader::entry(std::uint64_t index) const {
    ZipEntryInfo info;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) != 0) return info;  // unreadable, passed over
    if (st.valid & ZIP_STAT_NAME) info.name = st.name;
    if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
    if (st.valid & ZIP_STAT_MTIME) info.modified = StoredTimeAsUtc(st.mtime);
    const bool plain = !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE;
    const bool method = (st.valid & ZIP_STAT_COMP_METHOD) &&
                        std::find(kReadableMethods.begin(), kReadableMethods.end(), st.comp_method) !=
                            kReadableMethods.end();
    info.readable = plain && method && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_NAME);
    info.isDirectory = !info.name.empty() && (info.name.back() == '/' || info.name.back() == '\\');
    info.mode = ModeOf(zip_, index);
    return info;
}

void ZipReader::read(std::uint64_t index, const Sink& sink,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress) const {
    const ZipEntryInfo info = entry(index);
    if (!info.readable) throw Error("Cannot read \"" + info.name + "\" in \"" + path_ + "\"");
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, index, 0));
    if (!file) throw Error("Cannot read \"" + info.name + "\" in \"" + path_ + "\". " + zip_strerror(zip_));

    std::vector<char> buffer(kBlockSize);
    std::uint64_t done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            throw Error("Cannot read \"" + info.name + "\" in \"" + path_ + "\". " + zip_file_strerror(file.get()));
        if (got == 0) break;  // the CRC has been checked by now
        done += static_cast<std::uint64_t>(got);
        if (done > info.size) throw Error("\"" + info.name + "\" in \"" + path_ + "\" is longer than stated");
        sink(buffer.data(), static_cast<std::size_t>(got));
        if (progress) progress(done, info.size);
    }
    if (done != info.size) throw Error("\"" + info.name + "\" in \"" + path_ + "\" is shorter than stated");
}

}  // namespace quorvel
