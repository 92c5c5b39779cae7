#pragma once
// Removing and replacing files the same way on every platform. Both return 0 on success,
// otherwise the system's error code (errno on POSIX, GetLastError() on Windows), which
// SystemErrorText and OSErrorMessage turn into the system's text.
#include <string>

namespace quorvel {

// Deletes a file, also a read-only one (on Windows its read-only attribute is cleared first,
// as deleting fails there otherwise; on POSIX the folder's permissions decide).
int RemoveFile(const std::string& path);

// Moves `from` to `to`, replacing a file already there, also a read-only one (a plain rename
// does neither on Windows).
int MoveReplacing(const std::string& from, const std::string& to);

// Temporary files are hidden by a name that begins with "."; on Windows, where such a name hides
// nothing, they get the hidden attribute as well. As attributes move with a file, the attribute is
// taken away again before the file takes its final name. Does nothing on POSIX; a file that
// cannot be changed stays as it is (it is only shown).
void SetHidden(const std::string& path, bool hidden);

// An extracted file whose entry is read-only gets the read-only attribute on Windows, where files
// have no permission bits; on POSIX the mode given to the file already says so and this does nothing.
void SetReadOnly(const std::string& path, bool readOnly);

}  // namespace quorvel
