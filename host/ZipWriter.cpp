/*
 * Builds addon archives with libzip. AddonFileIndex walks the game folder once, keyed by
 * lower-cased file name, and filesNamed turns a name into one archive's inputs. WriteZipArchive
 * adds each input with a DOS stamp from its modification time and closes the archive. It then
 * reopens the archive and switches to stored any deflated entry that came out larger than its
 * data. An empty input list gets a bare end record written directly. Progress and cancel reach
 * libzip through callbacks registered before each close.
 */
#include "host/ZipWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zip.h>

#include "host/DeflateSource.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/FileIdentity.h"
#include "util/Paths.h"
#include "util/ZipOpen.h"

#ifdef _WIN32
#include "util/platform/windows/WinText.h"
// Windows lacks gmtime_r; this wrapper gives DosStampFromUnix the same call, with gmtime_s taking
// its arguments in the other order and returning zero on success.
static std::tm* gmtime_r(const std::time_t* t, std::tm* out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
#endif

namespace quorvel {

namespace {

constexpr int kDeflateLevel = 6;  // "normal"

// Only ASCII letters change; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values.
std::string Folded(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Walks a game folder once, noting every plain file under its folded name.
class AddonWalker {
public:
    explicit AddonWalker(std::multimap<std::string, ZipInput>& byName) : byName_(byName) {}

    void walk(const std::string& folder, const std::string& relative) {
        const auto id = IdentityOf(folder);
        // A folder whose identity cannot be read is skipped, as is one already entered, so link
        // cycles end instead of recursing forever.
        if (!id || !visited_.insert({id->volume, id->index}).second) return;

        std::vector<std::string> files, folders;
        // Folders and plain files only: hidden and system entries are passed over.
        DirSearch search(JoinPath(folder, "*"), Attr::Directory | Attr::ReadOnly | Attr::Archive);
        DirEntry entry;
        while (search.next(entry)) {
            if (entry.name == "." || entry.name == "..") continue;
            (entry.isDirectory() ? folders : files).push_back(entry.name);
        }
        // Sorting makes the insertion order, and so the entry order in each archive, independent
        // of the order the file system returns names in.
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        // All files of a folder go in before any subfolder is walked; equal folded names keep
        // insertion order, which filesNamed relies on.
        for (const auto& name : files) byName_.emplace(Folded(name), ZipInput{JoinPath(folder, name), relative + name});
        for (const auto& name : folders) walk(JoinPath(folder, name), relative + name + "/");
    }

private:
    std::multimap<std::string, ZipInput>& byName_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;  // volume and index of each folder entered
};

// An archive being written; discarded (nothing written) unless closed.
class ZipArchiveHandle {
public:
    ZipArchiveHandle(const std::string& path, int flags, std::string shownPath)
        : shownPath_(shownPath.empty() ? path : std::move(shownPath)) {
        int error = 0;
        zip_ = OpenZip(path.c_str(), flags, &error);
        if (!zip_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            std::string message = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            throw Error(CreateErrorMessage(message));
        }
    }
    // Discarding writes nothing, so a failure or exception before close leaves any file at the
    // path as it was.
    ~ZipArchiveHandle() {
        if (zip_) zip_discard(zip_);
    }
    ZipArchiveHandle(const ZipArchiveHandle&) = delete;
    ZipArchiveHandle& operator=(const ZipArchiveHandle&) = delete;

    zip_t* get() const { return zip_; }

    // On success libzip frees the handle, so it is cleared to keep the destructor from discarding
    // it; on failure it stays set and is discarded.
    void close() {
        if (zip_close(zip_) != 0) throw Error(CreateErrorMessage(zip_strerror(zip_)));
        zip_ = nullptr;
    }
    [[noreturn]] void fail() const { throw Error(CreateErrorMessage(zip_strerror(zip_))); }

private:
    std::string CreateErrorMessage(const std::string& reason) const {
        return "Cannot create file \"" + shownPath_ + "\". " + reason;
    }
    std::string shownPath_;
    zip_t* zip_ = nullptr;
};

void ReportProgress(zip_t*, double done, void* state) {
    static_cast<PercentMeter*>(state)->store(static_cast<int>(done * 100.0 + 0.5), std::memory_order_relaxed);
}

int AskCancel(zip_t*, void* state) {
    return static_cast<const std::atomic<bool>*>(state)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Callbacks go on the handle about to be closed, since libzip compresses and writes during
// zip_close; 0.01 asks for a report about every percent.
void Watch(zip_t* zip, const ZipWriteControl& control) {
    if (control.percent)
        zip_register_progress_callback_with_state(zip, 0.01, ReportProgress, nullptr, control.percent);
    if (control.cancel)
        zip_register_cancel_callback_with_state(zip, AskCancel, nullptr,
                                                const_cast<std::atomic<bool>*>(control.cancel));
}

// The writer reports an unreadable file only as a read error; name the file instead.
#ifdef _WIN32
std::int64_t ModifiedTimeOf(const std::string& path) {
    // Wide-character calls, so that names outside ASCII are found.
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info))
        throw Error(FileOpenErrorMessage(path, static_cast<int>(GetLastError())));
    return UnixFromFileTime(win::Ticks(info.ftLastWriteTime)).tv_sec;
}
#else
// errno is saved right after fstat because close may overwrite it before the error is reported.
std::int64_t ModifiedTimeOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(FileOpenErrorMessage(path, errno));
    struct stat st {};
    const int statResult = ::fstat(fd, &st);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0) throw Error(FileOpenErrorMessage(path, statError));
    return st.st_mtime;
}
#endif

// A failed zip_file_add leaves the source with the caller, so it is freed here; once added, the
// archive owns it.
void AddEntry(ZipArchiveHandle& archive, const ZipInput& input, DosStamp stamp, const std::atomic<bool>* cancel) {
    const bool deflate = WorthDeflating(input.path);
    zip_source_t* source = DeflateFileSource(archive.get(), input.path, cancel, deflate);
    if (!source) archive.fail();
    const zip_int64_t index = zip_file_add(archive.get(), input.entryName.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        archive.fail();
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // Stored entries get level 0; the stamp is set explicitly so entry times come from the UTC
    // conversion rather than the local zone.
    if (zip_set_file_compression(archive.get(), i, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? kDeflateLevel : 0) != 0 ||
        zip_file_set_dostime(archive.get(), i, stamp.time, stamp.date, 0) != 0)
        archive.fail();
}

// Deflate cannot shrink data that is already packed; such entries are stored instead. Large files
// whose samples did not shrink are stored at once; of the others it is known only once they have
// been compressed, so the finished archive is looked at once more and those entries are rewritten.
void StoreWhatDeflateEnlarged(const std::string& path, const std::vector<DosStamp>& stamps,
                              const ZipWriteControl& control) {
    // Flags 0 open the just-written archive as it is, without creating or truncating it.
    ZipArchiveHandle archive(path, 0, control.shownPath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    bool changed = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) archive.fail();
        if (st.comp_method == ZIP_CM_DEFLATE && st.comp_size > st.size) {
            // The rewritten entry would otherwise take its time again through the local zone.
            const DosStamp stamp = stamps.at(static_cast<std::size_t>(i));
            if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) != 0 ||
                zip_file_set_dostime(archive.get(), static_cast<zip_uint64_t>(i), stamp.time, stamp.date, 0) != 0)
                archive.fail();
            changed = true;
        }
    }
    if (!changed) return;  // discarded unchanged
    // The rewrite to stored happens during close, so progress and cancel are hooked up again for
    // this second write.
    Watch(archive.get(), control);
    archive.close();
}

// An archive without entries is its end record alone; the library would not write it at all.
void WriteEmptyArchive(const std::string& path, const std::string& shownPath) {
    // Elements after the first four are zero-initialized, and all 22 bytes are written.
    static constexpr char kEndRecord[22] = {'P', 'K', 5, 6};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(kEndRecord, sizeof kEndRecord);
    out.close();
    // Checked after close, so a failed flush is caught as well as a failed write.
    if (!out)
        throw Error("Cannot create file \"" + (shownPath.empty() ? path : shownPath) + "\". " +
                    SystemErrorText(LastCRuntimeError()));
}

}  // namespace

AddonFileIndex::AddonFileIndex(const std::string& root) { AddonWalker(byName_).walk(root, ""); }

// Duplicates are judged by folded entry name, and equal_range yields equal keys in insertion
// order, so the first file walked wins.
std::vector<ZipInput> AddonFileIndex::filesNamed(const std::string& fileName) const {
    std::vector<ZipInput> files;
    std::set<std::string> names;  // entry names, letter case folded
    const auto [first, last] = byName_.equal_range(Folded(fileName));
    for (auto it = first; it != last; ++it)
        if (names.insert(Folded(it->second.entryName)).second) files.push_back(it->second);
    return files;
}

void WriteZipArchive(const std::string& path, const std::vector<ZipInput>& inputs, ZipWriteControl control) {
    if (inputs.empty()) {
        WriteEmptyArchive(path, control.shownPath);
        return;
    }
    std::vector<DosStamp> stamps;
    {
        // The inner scope closes or discards the handle before StoreWhatDeflateEnlarged reopens
        // the same path.
        ZipArchiveHandle archive(path, ZIP_CREATE | ZIP_TRUNCATE, control.shownPath);
        for (const auto& input : inputs) {
            // A file that cannot be opened throws here, named in the message, before libzip would
            // report only a read error.
            stamps.push_back(DosStampFromUnix(ModifiedTimeOf(input.path)));
            AddEntry(archive, input, stamps.back(), control.cancel);
        }
        Watch(archive.get(), control);
        archive.close();
    }
    StoreWhatDeflateEnlarged(path, stamps, control);
    // Set here because the second pass may end without rewriting and so never report completion.
    if (control.percent) control.percent->store(100, std::memory_order_relaxed);
}

// Example: 2000-03-15 12:34:56 UTC has tm_year 100, so the date is (20<<9)|(3<<5)|15 = 10351 and
// the time is (12<<11)|(34<<5)|28 = 25692; halving the seconds drops an odd one.
DosStamp DosStampFromUnix(std::int64_t seconds) {
    std::tm tm{};
    const std::time_t t = static_cast<std::time_t>(seconds);
    // A failed conversion or a year before 1980 gives 1980-01-01 00:00:00.
    if (!::gmtime_r(&t, &tm) || tm.tm_year < 80) return {static_cast<std::uint16_t>((1 << 5) | 1), 0};
    // Times past 2107 are clamped to 2107-12-31 23:59:58.
    if (tm.tm_year > 207)
        return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
    return {static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday),
            static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2))};
}

}  // namespace quorvel
