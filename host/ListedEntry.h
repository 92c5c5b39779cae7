#pragma once
// Which entries of an upload-folder folder a listing shows.
#include <string>
#include <string_view>

namespace quorvel {

// False for a name holding CR, LF or NUL (it would add lines of its own to a listing, and no
// command can name it), and for a link whose target lies outside `realUploadFolder` (the
// upload folder with every link resolved), which no other command reaches either.
bool ShownInListings(const std::string& realUploadFolder, const std::string& path, std::string_view name);

}  // namespace quorvel
