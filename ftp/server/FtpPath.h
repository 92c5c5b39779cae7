#pragma once
// FTP paths as clients name them, resolved before any handler sees them: "/" and "\" both
// separate parts, a relative path starts at the current folder, runs of separators count as
// one, ".." removes the part before it and never climbs above "/".
#include <string>
#include <string_view>

namespace quorvel::ftpserver {

std::string ResolveFtpPath(std::string_view currentFolder, std::string_view path);

// A folder path as the listing commands use it: resolved, with a final "/".
std::string ResolveFolderPath(std::string_view currentFolder, std::string_view path);

}  // namespace quorvel::ftpserver
