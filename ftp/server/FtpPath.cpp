/*
 * Turns client paths into absolute ones in a single pass. ResolveFtpPath turns backslashes into
 * slashes, puts the current folder before a relative path, then rebuilds the result part by part.
 * ResolveFolderPath adds a final "/".
 */
#include "ftp/server/FtpPath.h"

namespace quorvel::ftpserver {

std::string ResolveFtpPath(std::string_view currentFolder, std::string_view path) {
    std::string text(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    // An empty path counts as ending in a separator: with current folder "/a" it resolves to
    // "/a/".
    const bool keepFinalSeparator = text.empty() || text.back() == '/';
    if (text.empty() || text.front() != '/') text = std::string(currentFolder) + "/" + text;

    std::string result = "/";
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/') {
            // Runs of separators collapse because a slash is added only when the result does not
            // already end in one.
            if (result.back() != '/') result.push_back('/');
            ++i;
            continue;
        }
        const std::size_t end = std::min(text.find('/', i), text.size());
        const std::string_view part = std::string_view(text).substr(i, end - i);
        if (part == "..") {
            // "/a/b/" becomes "/a/"; "/" stays "/".
            if (result.size() > 1) {
                result.pop_back();
                // The result always ends in "/" before a part, so popping it and erasing after the
                // previous "/" drops exactly one part.
                result.erase(result.rfind('/') + 1);
            }
        } else {
            result.append(part);
        }
        i = end;
    }
    // With current folder "/a", path "b/../c" gives "/a/c", while "c/" keeps "/a/c/".
    if (result.size() > 1 && result.back() == '/' && !keepFinalSeparator) result.pop_back();
    return result;
}

std::string ResolveFolderPath(std::string_view currentFolder, std::string_view path) {
    std::string folder = ResolveFtpPath(currentFolder, path);
    // The "/" is added only when missing, so "/" stays "/".
    if (folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace quorvel::ftpserver
