/*
 * Extracts zip archives into one extract folder, several archives at a time on worker threads.
 * Each entry is written to a hidden temporary file that replaces its destination only once it is
 * complete. ExtractionRun::add checks every stored name with SafeEntryParts and waits for earlier
 * archives that touch the same paths. It then creates the folders on the calling thread and hands
 * the file entries to an async job. finish gathers the failures of all jobs, and the destructor
 * waits for any job still running. A bad entry becomes a failure Outcome and the other entries go
 * on; with keying, each written file's MD5 is stored under its key path behind a mutex.
 */
#include "client/Extract.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "client/ExtractLeftovers.h"
#include "util/Confinement.h"
#include "util/Digest.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/FileAccess.h"
#include "util/FileOps.h"
#include "util/FsPath.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Matches "C:" or "c:foo"; SafeEntryParts applies it to the first part only.
bool IsDrive(std::string_view part) {
    return part.size() >= 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':';
}

// The system's text alone: it ends up in one log line.
[[noreturn]] void FailWith(int code) { throw Error(SystemErrorText(code)); }

// Only '/' counts here, and a path without one yields ".". For example, "a/b/c" gives "a/b".
std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Everything after the last separator IsPathSeparator accepts; the whole path when it has none.
std::string FileNameOf(const std::string& path) {
    const auto separator = std::find_if(path.rbegin(), path.rend(), IsPathSeparator);
    return std::string(separator.base(), path.end());
}

}  // namespace

// Examples: "a//./b/" gives {a, b}, because empty and "." parts are dropped. "../x", "/x", "C:x",
// "" and "." give nothing.
std::optional<std::vector<std::string>> SafeEntryParts(std::string_view storedName) {
    if (storedName.empty() || IsSeparator(storedName.front())) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop uses <= so the text after the last separator is checked as well, even when it is
    // empty.
    while (start <= storedName.size()) {
        std::size_t end = start;
        while (end < storedName.size() && !IsSeparator(storedName[end])) ++end;
        const std::string_view part = storedName.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (parts.empty() && IsDrive(part)) return std::nullopt;
        if (!IsPlainName(part)) return std::nullopt;  // a stream, a device or a trimmed name on Windows
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    // A name made only of "." parts and separators names no file or folder.
    if (parts.empty()) return std::nullopt;
    return parts;
}

Outcome EntryNotExtracted(const std::string& archivePath, const std::string& entry, std::string cause) {
    return Outcome::Failure("Not extracted : " + entry + " from " + FileNameOf(archivePath), std::move(cause));
}

std::string NotExtractedLine(const Outcome& failure) { return failure.message() + " (" + failure.cause() + ")"; }

// This is the same form add uses for its touched paths, so a job's files compare directly with
// another archive's touched set.
std::string WrittenKeyPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& part : parts) path += "/" + part;
    return SameFileKey(path);
}

Outcome ExtractEntry(const ZipReader& reader, std::uint64_t index, const ZipEntryInfo& info,
                     const std::string& destination, PercentMeter* percent, const StopRequested& stop,
                     std::string* writtenKey) {
    // The temporary sits in the destination's own folder, so the final move stays within one
    // folder.
    std::string temporary = ExtractTemporaryTemplate(ParentOf(destination));
    OpenedFile created = CreateUniqueFile(temporary);
    if (!created.fd) return EntryNotExtracted(reader.path(), info.name, SystemErrorText(created.error));
    UniqueFd file = std::move(created.fd);
    SetHidden(temporary, true);
    try {
        const int fd = file.get();
        std::optional<Digest> digest;
        // The digest is kept only when the caller asked for a key.
        if (writtenKey) digest.emplace(DigestKind::Md5);
        std::uint64_t written = 0;
        reader.read(
            index,
            [fd, &stop, &digest, &written](const char* data, std::size_t size) {
                // Stop is checked before every chunk; throwing here lands in the catch below,
                // which removes the temporary.
                if (stop && stop()) throw Error(kExtractionStopped);
                if (const int error = WriteAll(fd, data, size)) FailWith(error);
                // Only bytes the system took whole are keyed.
                if (digest) digest->update(data, size);
                written += size;
            },
            [percent](std::uint64_t done, std::uint64_t size) {
                // A size of 0 is skipped to avoid a division by zero. Example: 512 of 2048 bytes
                // stores 25.
                if (percent && size > 0)
                    percent->store(static_cast<int>(done * 100 / size), std::memory_order_relaxed);
            });
#ifndef _WIN32  // Windows files have no permission bits
        if (::fchmod(fd, static_cast<mode_t>(info.mode)) != 0) FailWith(errno);
#endif
        if (const int error = SetOpenFileTimes(fd, info.modified, info.modified)) FailWith(error);
        // release hands the descriptor to close, so UniqueFd does not close it a second time; an
        // error reported by close counts as a failed entry.
        if (::close(file.release()) != 0) FailWith(LastCRuntimeError());
        if (digest) {
            // The key stands for the file only when the file holds exactly what was written.
            DirEntry landed;
            if (!GetEntryInfo(temporary, landed)) FailWith(LastOSError());
            // Example: an entry announced at 120 bytes whose file holds 100 fails with "The file
            // holds 100 bytes instead of 120".
            if (landed.size != written || written != info.size)
                throw Error("The file holds " + std::to_string(landed.size) + " bytes instead of " +
                            std::to_string(info.size));
        }
        SetHidden(temporary, false);  // the attribute would move with it
        if (const int error = MoveReplacing(temporary, destination)) FailWith(error);
        // Read-only exactly when the owner-write bit (0200) is clear in the entry's mode.
        SetReadOnly(destination, (info.mode & 0200) == 0);
        if (percent) percent->store(100, std::memory_order_relaxed);
        // The key is set only after the move succeeded, so a failed entry leaves *writtenKey
        // untouched.
        if (digest) *writtenKey = HexUpper(digest->finish());
        return Outcome::Success();
    } catch (const std::exception& e) {
        // This closes the descriptor if it is still held, before the temporary is removed.
        file.reset();
        RemoveFile(temporary);
        return EntryNotExtracted(reader.path(), info.name, e.what());
    }
}

// The parallel count is clamped to 1..64, and trailing separators are stripped from the folder.
ExtractionRun::ExtractionRun(std::string extractFolder, std::size_t parallel, PercentMeter* percent,
                             StopRequested stop, KeyWrittenFiles keyed)
    : folder_(StripTrailingSeparators(std::move(extractFolder))),
      parallel_(std::clamp<std::size_t>(parallel, 1, 64)),
      percent_(percent),
      stop_(std::move(stop)),
      keyed_(keyed) {
    // For example, "/" strips to "" and becomes "/" again; later paths then avoid a doubled slash
    // by leaving it out.
    if (folder_.empty()) folder_ = "/";
}

ExtractionRun::~ExtractionRun() {
    // This waits without get, so failures of jobs never collected are dropped together with the
    // run.
    for (auto& job : jobs_)
        if (job.done.valid()) job.done.wait();
}

std::size_t ExtractionRun::DefaultParallel() {
    // hardware_concurrency may report 0; the clamp keeps the result between 1 and 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void ExtractionRun::collect(Job& job) {
    // get rethrows an exception the job threw and leaves the future invalid, which is how a
    // collected job is recognised elsewhere.
    auto failed = job.done.get();
    failures_.insert(failures_.end(), std::make_move_iterator(failed.begin()), std::make_move_iterator(failed.end()));
}

std::vector<Outcome> ExtractionRun::finish() {
    for (auto& job : jobs_)
        if (job.done.valid()) collect(job);
    jobs_.clear();
    // The failures are handed over and reset, so a later finish returns only new ones.
    return std::exchange(failures_, {});
}

WrittenKeys ExtractionRun::writtenKeys() const {
    // A copy is made under the lock, since running jobs may be writing keys_.
    std::lock_guard lock(keysMutex_);
    return keys_;
}

// An archive that writes a file another archive still in progress writes too (or needs a folder
// where that one puts a file) waits for it, so later archives win as they would one by one.
void ExtractionRun::waitForConflicts(const std::set<std::string>& touched) {
    // touched holds every folder prefix too, so a job that wrote a file where this archive needs a
    // folder also clashes.
    for (auto& job : jobs_) {
        if (!job.done.valid()) continue;
        const bool clash = std::any_of(touched.begin(), touched.end(),
                                       [&](const std::string& path) { return job.files.count(path) > 0; });
        if (clash) collect(job);
    }
    while (true) {
        // Drops jobs already collected and collects those that have finished, without blocking.
        std::erase_if(jobs_, [this](Job& job) {
            if (!job.done.valid()) return true;
            if (job.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            collect(job);
            return true;
        });
        // Example: with parallel_ 2 and two jobs running, the oldest is waited for, the next pass
        // drops it, and one job remains.
        if (jobs_.size() < parallel_) break;
        collect(jobs_.front());
    }
}

// Creates the first `count` parts below the extract folder. A part that is a link to a folder
// is the player's own and is kept. Throws when a folder cannot be created.
void ExtractionRun::ensureFolders(const std::vector<std::string>& parts, std::size_t count) {
    std::string relative;
    for (std::size_t k = 0; k < count; ++k) {
        relative += "/" + parts[k];
        // The cache spans every archive of the run, so each folder is created and cleared once.
        if (verifiedFolders_.count(relative)) continue;
        const std::string path = (folder_ == "/" ? "" : folder_) + relative;
        std::error_code error;
        std::filesystem::create_directory(FsPath(path), error);
        if (error && error != std::errc::file_exists)
            throw Error("Cannot create folder \"" + path + "\". " + error.message());
        // A name already taken by something that is not a folder fails here, with EEXIST's text.
        if (!DirectoryExists(path))
            throw Error("Cannot create folder \"" + path + "\". " + std::strerror(EEXIST));
        // The walk at the start of the run does not follow links: a folder behind one is
        // cleared of a killed run's files when this run first writes into it.
        RemoveExtractLeftoversIn(path);
        verifiedFolders_.insert(relative);
    }
}

void ExtractionRun::add(const std::string& archivePath) {
    auto reader = std::make_unique<ZipReader>(archivePath);
    if (!DirectoryExists(folder_))
        throw Error("Cannot open folder \"" + folder_ + "\". " + std::strerror(ENOENT));
    // A killed run's leftovers are cleared once per run, before any archive writes.
    if (!cleaned_) {
        RemoveExtractLeftovers(folder_);
        cleaned_ = true;
    }

    struct Named {
        std::uint64_t index;
        std::vector<std::string> parts;
        ZipEntryInfo info;
    };
    std::vector<Named> named;
    std::set<std::string> touched;
    for (std::uint64_t i = 0; i < reader->count(); ++i) {
        ZipEntryInfo info = reader->entry(i);
        auto parts = SafeEntryParts(info.name);
        // This replaces parts with what WithLongNames returns, which the check below handles when
        // empty. An empty stored name is then reported as unreadable, and any other rejected name
        // as leading outside.
        if (parts) parts = WithLongNames(folder_, std::move(*parts));  // so that one file has one name
        if (!parts) {
            failures_.push_back(EntryNotExtracted(
                archivePath, info.name,
                info.name.empty() ? "The entry cannot be read" : "The name leads outside the extract folder"));
            continue;
        }
        std::string relative;
        // Example: "a/b" inserts the keys of "/a" and "/a/b".
        for (const auto& part : *parts) touched.insert(SameFileKey(relative += "/" + part));
        named.push_back({i, std::move(*parts), std::move(info)});
    }
    // The wait comes before any folder is created, since an earlier job may still be writing a
    // file where a folder goes.
    waitForConflicts(touched);

    Job job;
    std::vector<Planned> planned;
    for (auto& entry : named) {
        // A folder entry creates all of its parts; a file entry creates only its parents.
        const std::size_t folders = entry.info.isDirectory ? entry.parts.size() : entry.parts.size() - 1;
        ensureFolders(entry.parts, folders);
        if (entry.info.isDirectory) continue;
        std::string destination = folder_ == "/" ? "" : folder_;
        for (const auto& part : entry.parts) destination += "/" + part;
        std::string keyPath = WrittenKeyPath(entry.parts);
        job.files.insert(keyPath);
        planned.push_back({entry.index, std::move(destination), std::move(keyPath), std::move(entry.info)});
    }
    // The run outlives its jobs (its destructor waits for them), so they may fill its keys.
    job.done = std::async(std::launch::async, [this, reader = std::move(reader), planned = std::move(planned),
                                               percent = percent_, stop = stop_]() mutable {
        std::vector<Outcome> failed;
        for (const auto& entry : planned) {
            // Stop ends the job between entries, and entries not yet begun are not reported as
            // failures.
            if (stop && stop()) break;
            std::string key;
            Outcome written = ExtractEntry(*reader, entry.index, entry.info, entry.destination, percent, stop,
                                           keyed_ == KeyWrittenFiles::Yes ? &key : nullptr);
            if (!written) {
                failed.push_back(std::move(written));
                continue;
            }
            if (keyed_ == KeyWrittenFiles::Yes) {
                std::lock_guard lock(keysMutex_);
                // Clashing archives are serialised by waitForConflicts, so a later archive writing
                // the same path overwrites the earlier key.
                keys_[entry.keyPath] = std::move(key);
            }
        }
        reader.reset();  // released now, not when the run ends
        return failed;
    });
    // The job is kept so that waitForConflicts, finish and the destructor can reach its future.
    jobs_.push_back(std::move(job));
}

}  // namespace quorvel
