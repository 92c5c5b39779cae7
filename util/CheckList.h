#pragma once
// An ordered list of texts, each with a tick (the hosting list and the mismatch list).
#include <string>
#include <vector>

namespace quorvel {

struct CheckItem {
    std::string text;
    bool checked = false;
};

class CheckList {
public:
    const std::vector<CheckItem>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    void clear() { items_.clear(); ++version_; }
    void add(std::string text, bool checked) { items_.push_back({std::move(text), checked}); ++version_; }
    void setChecked(int index, bool checked) { items_.at(index).checked = checked; ++version_; }
    unsigned long long version() const { return version_; }

private:
    std::vector<CheckItem> items_;
    unsigned long long version_ = 0;
};

}  // namespace quorvel
