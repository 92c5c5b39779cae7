/*
 * Checks that Grid keeps cell texts apart from its row count, and that shrinking to one row drops
 * the fixed header row for good.
 */
#include "util/Grid.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Grid, CellsLiveApartFromTheRowCount) {
    Grid g(2, 2);
    g.setCell(0, 7, "past the end");
    EXPECT_EQ(g.cell(0, 7), "past the end");
    EXPECT_EQ(g.cell(1, 7), "");
    g.setRowCount(3);
    EXPECT_EQ(g.cell(0, 7), "past the end");
    g.setRowCount(10);
    EXPECT_EQ(g.cell(0, 7), "past the end");
}

TEST(Grid, RowCountOneTurnsTheHeaderIntoAnOrdinaryRowForGood) {
    Grid g(3, 5);
    EXPECT_EQ(g.fixedRows(), 1);
    // Zero is raised to one row.
    g.setRowCount(0);
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.fixedRows(), 0);
    g.setRowCount(4);
    EXPECT_EQ(g.fixedRows(), 0);
}

}  // namespace
}  // namespace quorvel
