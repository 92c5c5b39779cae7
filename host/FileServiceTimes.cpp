// File times, checksums and attributes of the upload folder's entries.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "host/FileService.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// An existing entry (file or folder) inside the upload folder, opened for changing its times;
// empty when there is none, in which case the setters change nothing and raise nothing. Times
// are changed through a handle with write access, which a read-only file refuses (a folder
// opens all the same): such a file keeps its times too.
UniqueFd OpenForTimes(const std::optional<std::string>& real) {
    if (!real) return UniqueFd();
    UniqueFd fd(::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) fd.reset();
    return fd;
}

[[noreturn]] void Aborted() { throw Error(kFileOperationAborted); }

// A time for the file system; a value the file times cannot hold (outside 1980 to 2107) is
// refused rather than written as the zero time, which would make the entry unlistable.
std::timespec ToUnixTime(DateTime value) {
    const FileTime time = DateTimeToFileTime(value);
    if (time == 0) Aborted();
    return UnixFromFileTime(time);
}

// Sets the access and modification times given (the others stay, UTIME_OMIT).
void SetTimes(int fd, const std::timespec* access, const std::timespec* modified) {
    std::timespec times[2];
    times[0] = access ? *access : std::timespec{0, UTIME_OMIT};
    times[1] = modified ? *modified : std::timespec{0, UTIME_OMIT};
    if (::futimens(fd, times) != 0) Aborted();
}

struct stat StatOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) RaiseLastOSError();
    return st;
}

}  // namespace

std::optional<DateTime> FileService::onGetFileDate(ClientContext&, const std::string& name) {
    const auto real = ConfinedLocalName(uploadFolder(), "/" + name);
    if (!real) RaiseOSError(ENOENT);
    return GetFileModifiedDate(*real);
}

bool FileService::onFileExistCheck(ClientContext& client, const std::string& path) {
    const auto real = ConfinedLocalName(uploadFolder(), client.currentFolder + "/" + path);
    return real && FileExists(*real);
}

std::unique_ptr<FileStream> FileService::onCRCFile(ClientContext&, const std::string& name) {
    return OpenForReading(uploadFolder(), "/" + name);
}

DateTime FileService::onSetModifiedTime(ClientContext&, const std::string& name, DateTime time) {
    const UniqueFd fd = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + name));
    if (!fd) return time;
    const std::timespec modified = ToUnixTime(time);
    SetTimes(fd.get(), nullptr, &modified);
    return FileTimeToDateTime(FileTimeFromUnix(StatOf(fd.get()).st_mtim));
}

DateTime FileService::onSetCreationTime(ClientContext&, const std::string& name, DateTime time) {
    const UniqueFd fd = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + name));
    if (!fd) return time;
    // POSIX file systems record a birth time but offer no way to set it.
    Aborted();
}

std::optional<ftpserver::FileTimes> FileService::onSiteUTIME(ClientContext&, const std::string& name,
                                                             ftpserver::FileTimes wanted) {
    const auto real = ConfinedLocalName(uploadFolder(), "/" + name);
    const UniqueFd fd = OpenForTimes(real);
    if (!fd) return wanted;
    if (wanted.created != 0) Aborted();  // refused before anything changes (see the creation setter)

    std::timespec access{}, modified{};
    const bool setAccess = wanted.lastAccess != 0, setModified = wanted.lastModified != 0;
    if (setAccess) access = ToUnixTime(wanted.lastAccess);
    if (setModified) modified = ToUnixTime(wanted.lastModified);
    if (setAccess || setModified) SetTimes(fd.get(), setAccess ? &access : nullptr, setModified ? &modified : nullptr);

    DirEntry entry;
    if (!GetEntryInfo(*real, entry)) RaiseLastOSError();
    return ftpserver::FileTimes{
        .lastAccess = FileTimeToDateTime(entry.lastAccessTime),
        .lastModified = FileTimeToDateTime(entry.lastWriteTime),
        .created = FileTimeToDateTime(CreationTimeOf(entry, *real)),
    };
}

std::optional<std::uint32_t> FileService::onSetATTRIB(ClientContext&, const std::string& name,
                                                      std::uint32_t attributes) {
    const auto real = ConfinedLocalName(uploadFolder(), name);
    if (!real) return Attr::Invalid;
    SetFileAttributesOf(*real, attributes);  // a refusal leaves the attributes as they are
    return GetFileAttributesOf(*real);
}

}  // namespace quorvel
