#pragma once
// Helpers of the extraction tests: a front end that records messages, and a snapshot of every
// file below a folder, to prove that nothing else changed.
#include <filesystem>
#include <map>
#include <string>
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "util/Frontend.h"

namespace quorvel::test {

class ExtractRecorder : public Frontend {
public:
    void showMessage(Notice kind, const std::string& text) override {
        messages.push_back(text);
        guards += kind == Notice::Guard;
    }
    std::vector<std::string> messages;
    int guards = 0;
};

// A tmpfs of `bytes` mounted on a new folder for the test's life, to fill a disk on purpose.
// Mounting needs root (and Linux); mounted() tells whether it worked.
class SmallFileSystem {
public:
    SmallFileSystem(std::filesystem::path where, std::size_t bytes) : path_(std::move(where)) {
        std::filesystem::create_directories(path_);
#ifndef _WIN32
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("quorvel-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
#else
        (void)bytes;
#endif
    }
    ~SmallFileSystem() {
#ifndef _WIN32
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
#endif
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// Relative path -> content ("<dir>" for folders, "-> target" for links) of everything below `root`.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = fs::relative(it->path(), root).generic_string();  // "/" on every platform
        if (it->is_symlink())
            files[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            files[relative] = "<dir>";
        else
            files[relative] = ReadFile(it->path());
    }
    return files;
}

}  // namespace quorvel::test
