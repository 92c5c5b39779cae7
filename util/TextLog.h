#pragma once
// A log kept as lines: whole lines appended, possibly from several threads at once.
#include <mutex>
#include <string>
#include <vector>

#include "util/LogSink.h"

namespace quorvel {

class TextLog : public LogSink {
public:
    void append(std::string line) override;
    void clear() override;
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
