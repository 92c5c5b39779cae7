/*
 * A mutex guards the lines and a generation counter; clear() empties the lines and bumps the
 * generation, so a reader that polls with linesFrom can tell that its saved index no longer refers
 * to the same lines.
 */
#include "util/TextLog.h"

namespace quorvel {

void TextLog::append(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

void TextLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    ++generation_;
}

std::vector<std::string> TextLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::size_t TextLog::lineCount() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::vector<std::string> TextLog::linesFrom(std::size_t from, unsigned long long* generation) const {
    std::lock_guard lock(mutex_);
    // The generation is reported even when nothing is new: with 5 lines and `from` 5 the result is
    // empty but the generation still comes back.
    if (generation) *generation = generation_;
    if (from >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

}  // namespace quorvel
