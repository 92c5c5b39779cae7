#include "host/FileService.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "host/ListedEntry.h"
#include "util/Confinement.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

constexpr std::uint32_t kEveryEntry = Attr::AnyFile;  // hidden, system and folders admitted

}  // namespace

FileTime CreationTimeOf(const DirEntry& entry, const std::string& path) {
    // Some file systems answer a birth time of exactly 1970-01-01 00:00:00 when they keep none;
    // that is no birth time, so the status-change time stands in as for any file system without one.
    static const FileTime kUnixEpoch = FileTimeFromUnix(std::timespec{0, 0});
    if (entry.creationTime != kUnixEpoch) return entry.creationTime;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? FileTimeFromUnix(st.st_ctim) : entry.creationTime;
}

namespace {

ftpserver::ListingItem ItemOf(const DirEntry& entry, const std::string& path) {
    ftpserver::ListingItem item;
    item.name = entry.name;
    item.size = entry.size;
    item.modified = FileTimeToDateTime(entry.lastWriteTime);
    item.created = FileTimeToDateTime(CreationTimeOf(entry, path));
    item.lastAccess = FileTimeToDateTime(entry.lastAccessTime);
    item.attributes = entry.attributes;
    item.type = entry.isDirectory() ? ftpserver::ItemType::Folder : ftpserver::ItemType::File;
    return item;
}

// The FTP path as a client may be shown it: from the root, runs of "/" taken as one.
std::string ShownFtpPath(const std::string& ftpPath) {
    std::string shown = "/";
    for (char c : ftpPath)
        if (c != '/' || shown.back() != '/') shown.push_back(c);
    return shown;
}

}  // namespace

std::string LocalName(const std::string& uploadFolder, const std::string& ftpPath) {
    // The handlers' joins ("/" + a path that begins with "/") leave doubled separators; as on the
    // original platform, a run of them counts as one.
    std::string relative;
    for (char c : ftpPath)
        if (c != '/' || (!relative.empty() && relative.back() != '/')) relative.push_back(c);
    return JoinPath(uploadFolder, relative);
}

std::optional<std::string> ConfinedLocalName(const std::string& uploadFolder, const std::string& ftpPath) {
    // A name that reaches a stream or a device, or that the system trims, never names a file here.
    if (uploadFolder.empty() || !HasOnlyPlainNames(ftpPath)) return std::nullopt;
    const auto root = CanonicalPath(uploadFolder);
    const auto real = CanonicalPath(LocalName(uploadFolder, ftpPath));
    if (!root || !real || !IsInsideFolder(*root, *real)) return std::nullopt;
    return real;
}

// Opens an existing regular file inside the upload folder for reading; anything else fails
// with the open error for the FTP path (where the upload folder lies is no client's business).
std::unique_ptr<FileStream> OpenForReading(const std::string& uploadFolder, const std::string& ftpPath) {
    const std::string shown = ShownFtpPath(ftpPath);
    const auto real = ConfinedLocalName(uploadFolder, ftpPath);
    if (!real) throw Error(FileOpenErrorMessage(shown, ENOENT));
    UniqueFd fd(::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd) throw Error(FileOpenErrorMessage(shown, errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw Error(FileOpenErrorMessage(shown, errno));
    if (!S_ISREG(st.st_mode)) throw Error(FileOpenErrorMessage(shown, S_ISDIR(st.st_mode) ? EISDIR : EACCES));
    return std::make_unique<FileStream>(std::move(fd));
}

FileService::FileService(std::function<void(std::string)> logLine) : logLine_(std::move(logLine)) {}

void FileService::setLogin(std::string login, std::string password) {
    std::lock_guard lock(loginMutex_);
    login_ = std::move(login);
    password_ = std::move(password);
}

void FileService::setUploadFolder(std::string folder) {
    std::lock_guard lock(folderMutex_);
    uploadFolder_ = std::move(folder);
}

std::string FileService::uploadFolder() const {
    std::lock_guard lock(folderMutex_);
    return uploadFolder_;
}

bool FileService::onUserLogin(ClientContext&, const std::string& user, const std::string& password) {
    std::lock_guard lock(loginMutex_);
    return user == login_ && password == password_;
}

void FileService::onAfterUserLogin(ClientContext& client) {
    client.homeFolder = "/";
    client.currentFolder = "/";
    if (logLine_) logLine_("Sombody Connect : " + LongTimeNow());
}

void FileService::onListDirectory(ClientContext& client, const std::string& path, Listing& listing,
                                  const std::string&, const std::string& switches) {
    if (switches.find('s') != std::string::npos) listing.addSwitch('s');
    const std::string upload = uploadFolder();
    const auto folder = ConfinedLocalName(upload, client.homeFolder + path);
    const auto root = ConfinedLocalName(upload, "/");
    if (!folder || !root || !DirectoryExists(*folder)) return;  // a file or nothing: an empty listing

    DirSearch search(JoinPath(*folder, "*.*"), kEveryEntry);
    DirEntry entry;
    while (search.next(entry)) {
        if (!ShownInListings(*root, JoinPath(*folder, entry.name), entry.name)) continue;
        ftpserver::ListingItem item = ItemOf(entry, JoinPath(*folder, entry.name));
        item.blocks = static_cast<std::uint32_t>((entry.size + 1023) / 1024);
        const bool folderEntry = entry.isDirectory();
        const char* permissions = folderEntry && (entry.attributes & Attr::ReadOnly) ? "r-x" : "r--";
        item.ownerPermissions = item.groupPermissions = item.otherPermissions = permissions;
        listing.items.push_back(std::move(item));
    }
}

std::optional<std::int64_t> FileService::onGetFileSize(ClientContext&, const std::string& name) {
    try {
        const auto real = ConfinedLocalName(uploadFolder(), name);
        if (real && FileExists(*real)) return FileSizeOf(*real);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::unique_ptr<FileStream> FileService::onRetrieveFile(ClientContext&, const std::string& name) {
    return OpenForReading(uploadFolder(), name);
}

void FileService::onMLST(ClientContext& client, const std::string& path, Listing& listing) {
    const auto real = ConfinedLocalName(uploadFolder(), StripTrailingSeparators(path));
    DirEntry entry;
    if (!real || !GetEntryInfo(*real, entry)) RaiseOSError(real ? errno : ENOENT);

    ftpserver::ListingItem item = ItemOf(entry, *real);
    // The FTP path rebuilt from the home folder and the path, with "/" between parts.
    std::string name = StripTrailingSeparators(NormalizeSeparators(client.homeFolder + path));
    if (name.empty()) name = "/";
    for (char& c : name)
        if (c == '\\') c = '/';
    item.name = std::move(name);
    listing.items.push_back(std::move(item));
}

std::vector<std::string> FileService::onStat(ClientContext& client) {
    using ftpserver::FileStructure;
    using ftpserver::TransferMode;
    using ftpserver::TransferType;
    const char* structure = client.fileStructure == FileStructure::File     ? "File"
                            : client.fileStructure == FileStructure::Record ? "Record"
                                                                            : "Page";
    return {
        "Connected to " + net::HostNameOf(client.clientAddress),
        "Logged in as " + (client.userKind == ftpserver::UserKind::Anonymous ? client.password : client.userName),
        std::string("TYPE: ") + (client.transferType == TransferType::Ascii ? "ASCII" : "BINARY") +
            ", FORM: Nonprint; STRUcture: " + structure +
            "; transfer MODE: " + (client.transferMode == TransferMode::Stream ? "STREAM" : "DEFLATE"),
        client.dataConnection ? "Data Connection Active" : "No Data Connection",
    };
}

}  // namespace quorvel
