#pragma once
// Files opened by name as descriptors, then read at an offset, written, sized, cut and stamped
// the same way on every platform: binary (no line-end translation), not inherited by child
// processes, and names in UTF-8 (wide-character calls on Windows). Failures give the system's
// error code (errno on POSIX, the Windows code on Windows) for SystemErrorText.
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/DateTime.h"
#include "util/UniqueFd.h"

namespace quorvel {

struct OpenedFile {
    UniqueFd fd;
    int error = 0;  // set when fd is empty
};

// For reading; readers and writers elsewhere are never locked out.
OpenedFile OpenForReading(const std::string& path);
// For writing, created when missing; with `truncate` it starts empty.
OpenedFile OpenForWriting(const std::string& path, bool truncate);
// A new file that did not exist: the trailing "XXXXXX" of `pathTemplate` is replaced by
// letters and digits, and `pathTemplate` names the file afterwards.
OpenedFile CreateUniqueFile(std::string& pathTemplate);

// Bytes read at `offset`: 0 at the end, -1 on failure (`error` set). Where the position is
// afterwards is not said (Windows moves it), so callers that read at offsets do nothing else.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, int& error);
// All of `data` at the current position; 0 or the error code.
int WriteAll(int fd, const void* data, std::size_t size);
// Size of an open file, -1 on failure (`error` set).
std::int64_t SizeOfOpenFile(int fd, int& error);
// Cuts the file (or extends it with zeros) to `size` and puts the position at its end.
int ResizeOpenFile(int fd, std::int64_t size);
// Last access and last write time of an open file (whole seconds since 1970).
int SetOpenFileTimes(int fd, std::int64_t accessed, std::int64_t modified);

}  // namespace quorvel
