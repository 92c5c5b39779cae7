// File times, checksums and attributes of the upload folder's entries.
#include <cerrno>

#include "host/FileService.h"
#include "util/DirSearch.h"
#include "util/EntryTimes.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// An existing entry (file or folder) inside the upload folder, opened for changing its times;
// empty when there is none, in which case the setters change nothing and raise nothing. A
// read-only file keeps its times too.
EntryTimesWriter OpenForTimes(const std::optional<std::string>& real) {
    return EntryTimesWriter(real ? *real : std::string());
}

[[noreturn]] void Aborted() { throw Error(kFileOperationAborted); }

// A time for the file system; a value the file times cannot hold (outside 1980 to 2107) is
// refused rather than written as the zero time, which would make the entry unlistable.
FileTime ToFileTime(DateTime value) {
    const FileTime time = DateTimeToFileTime(value);
    if (time == 0) Aborted();
    return time;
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
    EntryTimesWriter entry = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + name));
    if (!entry) return time;
    const FileTime modified = ToFileTime(time);
    if (!entry.set(nullptr, nullptr, &modified)) Aborted();
    const auto now = entry.modified();
    if (!now) RaiseLastOSError();
    return FileTimeToDateTime(*now);
}

DateTime FileService::onSetCreationTime(ClientContext&, const std::string& name, DateTime time) {
    EntryTimesWriter entry = OpenForTimes(ConfinedLocalName(uploadFolder(), "/" + name));
    if (!entry) return time;
    // POSIX file systems record a birth time but offer no way to set it.
    if (!EntryTimesWriter::CanSetCreation()) Aborted();
    const FileTime created = ToFileTime(time);
    if (!entry.set(&created, nullptr, nullptr)) Aborted();
    return FileTimeToDateTime(created);
}

std::optional<ftpserver::FileTimes> FileService::onSiteUTIME(ClientContext&, const std::string& name,
                                                             ftpserver::FileTimes wanted) {
    const auto real = ConfinedLocalName(uploadFolder(), "/" + name);
    EntryTimesWriter writer = OpenForTimes(real);
    if (!writer) return wanted;
    // Refused before anything changes (see the creation setter).
    if (wanted.created != 0 && !EntryTimesWriter::CanSetCreation()) Aborted();

    FileTime created = 0, access = 0, modified = 0;
    const bool setCreated = wanted.created != 0, setAccess = wanted.lastAccess != 0,
               setModified = wanted.lastModified != 0;
    if (setCreated) created = ToFileTime(wanted.created);
    if (setAccess) access = ToFileTime(wanted.lastAccess);
    if (setModified) modified = ToFileTime(wanted.lastModified);
    if ((setCreated || setAccess || setModified) &&
        !writer.set(setCreated ? &created : nullptr, setAccess ? &access : nullptr, setModified ? &modified : nullptr))
        Aborted();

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
