/*
 * Reads and writes list files as a flat run of fixed-size records, each holding three
 * length-prefixed text fields, and moves those records between the files and the local and server
 * tables. RecordWriter gathers encoded records into a block and writes the block out whole, so a
 * failure loses at most the block not yet written. RecordReader hands back one record per call
 * until fewer bytes than a record remain. The table functions report a missing file or an empty
 * table through the frontend's message box instead of throwing. Open, read, write and close
 * failures are raised as errors.
 */
#include "inventory/ListFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "util/Errors.h"
#include "util/Paths.h"
#include "util/UniqueFd.h"

namespace quorvel {

namespace {

// List files are binary: no line-end translation where the C runtime would make one (Windows).
#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // Windows: descriptors are not inherited by default
#endif

// Each field is one length byte plus 250 text bytes, so field k of a record starts at byte k *
// 251.
constexpr std::size_t kFieldSize = 1 + ListRecord::kFieldChars;

void EncodeField(const std::string& text, unsigned char* field) {
    // Longer text is cut to 250 characters and the rest of the field is zero-filled; a
    // 10-character key gives length byte 10, then 10 text bytes, then 240 zeros.
    const std::size_t length = std::min(text.size(), ListRecord::kFieldChars);
    field[0] = static_cast<unsigned char>(length);
    std::memcpy(field + 1, text.data(), length);
    std::memset(field + 1 + length, 0, ListRecord::kFieldChars - length);
}

// A length byte above 250 can only come from a damaged file; the field holds 250 characters at most.
std::string DecodeField(const unsigned char* field) {
    // The clamp keeps the copy inside the field's 250 text bytes, so a bad length byte gives a
    // truncated text rather than a read into the next field.
    const std::size_t length = std::min<std::size_t>(field[0], ListRecord::kFieldChars);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// A list file written in blocks of whole records; what was written before a failure stays.
class RecordWriter {
public:
    // O_TRUNC empties an existing file at open, so after a later failure the file holds only the
    // blocks flushed so far, not its old contents.
    explicit RecordWriter(const std::string& path)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | kBinary, 0644)) {
        if (!fd_) throw Error(FileOpenErrorMessage(path_, LastCRuntimeError()));
    }
    void write(const ListRecord& record) {
        const auto bytes = record.encode();
        block_.insert(block_.end(), bytes.begin(), bytes.end());
        // A flush happens once 64 records (64 * 753 = 48192 bytes) have gathered; a smaller
        // remainder waits for close.
        if (block_.size() >= kBlockRecords * ListRecord::kSize) flush();
    }
    void close() {
        flush();
        // Closed once, whatever close reports: a failed close is not retried.
        if (::close(fd_.release()) != 0) RaiseLastOSError();
    }

private:
    static constexpr std::size_t kBlockRecords = 64;

    void flush() {
        std::size_t done = 0;
        while (done < block_.size()) {
            const ssize_t n = ::write(fd_.get(), block_.data() + done, block_.size() - done);
            // An interrupted write is retried, and a short write advances `done` so the loop sends
            // the rest.
            if (n < 0 && errno == EINTR) continue;
            // A write that reports zero bytes would otherwise loop forever, so it is raised as a
            // full-disk error.
            if (n <= 0) RaiseOSError(n < 0 ? LastCRuntimeError() : ENOSPC);
            done += static_cast<std::size_t>(n);
        }
        // The block is cleared only after all of it is written; on a throw it keeps its bytes.
        block_.clear();
    }

    std::string path_;
    UniqueFd fd_;
    std::vector<unsigned char> block_;
};

// Whole records only: a trailing piece shorter than a record is left unread as if absent.
class RecordReader {
public:
    explicit RecordReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | kBinary)) {
        if (!fd_) throw Error(FileOpenErrorMessage(path, LastCRuntimeError()));
    }
    bool next(ListRecord& record) {
        std::array<unsigned char, ListRecord::kSize> bytes;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd_.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) RaiseLastOSError();
            // End of file before a full record returns false even when some bytes of it were read.
            if (n == 0) return false;
            done += static_cast<std::size_t>(n);
        }
        record = ListRecord::decode(bytes.data());
        return true;
    }

private:
    UniqueFd fd_;
};

// The server list always sits directly inside the given folder under its fixed file name.
std::string ServerListIn(const std::string& folder) { return folder + kPathSeparator + kServerListFile; }

}  // namespace

std::array<unsigned char, ListRecord::kSize> ListRecord::encode() const {
    std::array<unsigned char, kSize> bytes;
    // Fields go in the order addon name, key, download name, and decode reads them back from the
    // same offsets.
    EncodeField(AddonName, bytes.data());
    EncodeField(CrcKey, bytes.data() + kFieldSize);
    EncodeField(DownloadName, bytes.data() + 2 * kFieldSize);
    return bytes;
}

ListRecord ListRecord::decode(const unsigned char* bytes) {
    return {DecodeField(bytes), DecodeField(bytes + kFieldSize), DecodeField(bytes + 2 * kFieldSize)};
}

void WriteListFile(const std::string& path, const std::vector<ListRecord>& records) {
    RecordWriter file(path);
    for (const auto& record : records) file.write(record);
    file.close();
}

std::vector<ListRecord> ReadListFile(const std::string& path) {
    RecordReader file(path);
    std::vector<ListRecord> records;
    // One record is reused for each read; moving out of it is fine because next overwrites it
    // whole through decode.
    for (ListRecord record; file.next(record);) records.push_back(std::move(record));
    return records;
}

void SaveList(const LocalAddonList& local, Frontend& ui) {
    const Grid& table = local.table;
    // Only the first data row's name cell is checked; a table whose row 1 name is empty is refused
    // even if later rows hold data.
    if (table.cell(0, 1).empty()) {
        ui.showMessage(Notice::Guard, "no list found to save");
        return;
    }
    // The local list always goes to the current folder under its fixed name, with the download
    // name field left empty.
    RecordWriter file(kLocalListFile);
    // Rows 1 to RowCount inclusive: the row just past the data goes along as the trailing record.
    const int rows = table.rowCount();
    for (int r = 1; r <= rows; ++r) file.write({table.cell(0, r), table.cell(1, r), {}});
    file.close();
    ui.showMessage(Notice::Info, "File has been saved");
}

void OpenList(LocalAddonList& local, Frontend& ui) {
    if (!FileExists(kLocalListFile)) {
        ui.showMessage(Notice::Guard, "No list Found !");
        return;
    }
    RecordReader file(kLocalListFile);
    ListRecord record;
    for (int k = 1; file.next(record); ++k) {
        local.table.setCell(0, k, std::move(record.AddonName));
        local.table.setCell(1, k, std::move(record.CrcKey));
        local.table.setRowCount(k);
        // Row count and `listed` follow each record, so a file of 5 records leaves row count 5 and
        // `listed` 4.
        local.listed = k - 1;
    }
}

void SaveServerList(const std::string& uploadFolder, const std::vector<ListRecord>& rows, Frontend& ui) {
    WriteListFile(ServerListIn(uploadFolder), rows);
    ui.showMessage(Notice::Info, "The serverlist File has been saved to the upload folder");
}

void ReadServerList(const std::string& downloadFolder, ServerAddonList& server, Frontend& ui,
                    const std::function<void()>& showDiff) {
    const std::string path = ServerListIn(downloadFolder);
    if (!FileExists(path)) {
        ui.showMessage(Notice::Guard, "No server list Found !");
        return;
    }
    {
        // The reader sits in its own scope so the file is closed before showDiff runs.
        RecordReader file(path);
        ListRecord record;
        for (int k = 1; file.next(record); ++k) {
            server.table.setCell(0, k, std::move(record.AddonName));
            server.table.setCell(1, k, std::move(record.CrcKey));
            server.table.setCell(2, k, std::move(record.DownloadName));
            server.table.setRowCount(k);
            // Here `read` counts every record: 5 records leave row count 5 and `read` 5.
            server.read = k;
        }
    }
    // showDiff runs only after the file was found and read; the missing-file path returns before
    // it.
    showDiff();
}

}  // namespace quorvel
