#pragma once
// A folder made for one test and removed with everything in it when the test ends.
#include <filesystem>
#include <string>

namespace quorvel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes `content` to path()/relative (UTF-8), creating parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
// Writes `content` to `file`, creating its parent folders.
void WriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace quorvel::test
