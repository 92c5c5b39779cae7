#pragma once
// A log pane's model: whole lines appended, possibly from a worker thread; the window
// polls it and shows what is new.
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

class TextLog {
public:
    void append(std::string line);
    void clear();
    std::vector<std::string> lines() const;
    std::size_t lineCount() const;
    // Lines from index `from` on, with the log's generation (bumped by clear()).
    std::vector<std::string> linesFrom(std::size_t from, unsigned long long* generation) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    unsigned long long generation_ = 0;
};

}  // namespace quorvel
