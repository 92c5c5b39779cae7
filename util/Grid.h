#pragma once
// A string grid's model. Cells are kept apart from the row count: writing a cell stores it
// whatever RowCount is, and changing RowCount neither creates, clears nor discards cells.
#include <map>
#include <string>
#include <utility>

namespace quorvel {

class Grid {
public:
    Grid(int colCount, int rowCount);

    const std::string& cell(int col, int row) const;  // "" for a cell never written
    void setCell(int col, int row, std::string text);

    int colCount() const { return colCount_; }
    int rowCount() const { return rowCount_; }
    // At least 1; a count not above the fixed rows makes the fixed rows count - 1,
    // so RowCount 1 turns the header into an ordinary row for good.
    void setRowCount(int count);
    int fixedRows() const { return fixedRows_; }

    // Bumped on every change, so that a view can tell when to repaint.
    unsigned long long version() const { return version_; }

private:
    int colCount_;
    int rowCount_;
    int fixedRows_ = 1;
    unsigned long long version_ = 0;
    std::map<std::pair<int, int>, std::string> cells_;  // (row, col)
};

}  // namespace quorvel
