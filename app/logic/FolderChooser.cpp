#include "app/logic/FolderChooser.h"

#include <filesystem>
#include <system_error>

#include "util/FsPath.h"
#include "util/Paths.h"

namespace quorvel {

bool AcceptChosenFolder(const std::string& folder, const std::function<bool(const std::string& question)>& confirm) {
    if (DirectoryExists(folder)) return true;
    if (!confirm("The specified directory does not exist. Create it?")) return false;
    // Success is not reported; the caller gets the folder either way, as it was named.
    std::error_code ignored;
    std::filesystem::create_directories(FsPath(folder), ignored);
    return true;
}

}  // namespace quorvel
