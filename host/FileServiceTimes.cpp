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

void FileService::IdFTPServer1GetFileDate(ClientContext&, const std::string& AFilename, DateTime& VFileDate) {
    const auto real = ConfinedLocalName(uploadFolder(), "/" + AFilename);
    if (!real) RaiseOSError(ENOENT);
    VFileDate = GetFileModifiedDate(*real);
}

void FileService::IdFTPServer1FileExistCheck(ClientContext& ASender, const std::string& APathName, bool& VExist) {
    const auto real = ConfinedLocalName(uploadFolder(), ASender.currentFolder + "/" + APathName);
    VExist = real && FileExists(*real);
}

void FileService::IdFTPServer1CRCFile(ClientContext&, const std::string& AFileName,
                                      std::unique_ptr<FileStream>& VStream) {
    VStream = OpenForReading(uploadFolder(), "/" + AFileName);
}

void FileService::IdFTPServer1SetModifiedTime(ClientContext&, const std::string& AFileName, DateTime& AFileTime) {
    const UniqueFd fd = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + AFileName));
    if (!fd) return;
    const std::timespec modified = ToUnixTime(AFileTime);
    SetTimes(fd.get(), nullptr, &modified);
    AFileTime = FileTimeToDateTime(FileTimeFromUnix(StatOf(fd.get()).st_mtim));
}

void FileService::IdFTPServer1SetCreationTime(ClientContext&, const std::string& AFileName, DateTime&) {
    const UniqueFd fd = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + AFileName));
    if (!fd) return;
    // POSIX file systems record a birth time but offer no way to set it.
    Aborted();
}

void FileService::IdFTPServer1SiteUTIME(ClientContext&, const std::string& AFileName, DateTime& VLastAccessTime,
                                        DateTime& VLastModTime, DateTime& VCreateDate, bool& VAUth) {
    VAUth = true;
    const auto real = ConfinedLocalName(uploadFolder(), "/" + AFileName);
    const UniqueFd fd = OpenForTimes(real);
    if (!fd) return;
    if (VCreateDate != 0) Aborted();  // refused before anything changes (see the creation setter)

    std::timespec access{}, modified{};
    const bool setAccess = VLastAccessTime != 0, setModified = VLastModTime != 0;
    if (setAccess) access = ToUnixTime(VLastAccessTime);
    if (setModified) modified = ToUnixTime(VLastModTime);
    if (setAccess || setModified) SetTimes(fd.get(), setAccess ? &access : nullptr, setModified ? &modified : nullptr);

    DirEntry entry;
    if (!GetEntryInfo(*real, entry)) RaiseLastOSError();
    VLastModTime = FileTimeToDateTime(entry.lastWriteTime);
    VCreateDate = FileTimeToDateTime(CreationTimeOf(entry, *real));
    VLastAccessTime = FileTimeToDateTime(entry.lastAccessTime);
}

void FileService::IdFTPServer1SetATTRIB(ClientContext&, std::uint32_t& VAttr, const std::string& AFileName,
                                        bool& VAUth) {
    VAUth = true;
    const auto real = ConfinedLocalName(uploadFolder(), AFileName);
    if (!real) {
        VAttr = Attr::Invalid;
        return;
    }
    SetFileAttributesOf(*real, VAttr);  // a refusal leaves the attributes as they are
    VAttr = GetFileAttributesOf(*real);
}

}  // namespace quorvel
