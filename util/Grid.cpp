/*
 * Cells live in a map keyed by (row, col), so an unwritten cell reads as one shared empty string.
 * Each cell write or row-count change bumps the version, even when nothing visible changed.
 */
#include "util/Grid.h"

namespace quorvel {

namespace {
const std::string kEmpty;
}

Grid::Grid(int colCount, int rowCount) : colCount_(colCount), rowCount_(rowCount < 1 ? 1 : rowCount) {}

const std::string& Grid::cell(int col, int row) const {
    auto it = cells_.find({row, col});
    return it == cells_.end() ? kEmpty : it->second;
}

void Grid::setCell(int col, int row, std::string text) {
    cells_[{row, col}] = std::move(text);
    ++version_;
}

void Grid::setRowCount(int count) {
    if (count < 1) count = 1;
    if (count <= fixedRows_) fixedRows_ = count - 1;
    rowCount_ = count;
    ++version_;
}

}  // namespace quorvel
