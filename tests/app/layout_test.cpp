// The layout table is read by every front end, so its own consistency is checked apart from
// any toolkit: a wrong name here would only show as a control missing its label or handler.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/layout/WindowLayout.h"

namespace quorvel::layout {
namespace {

TEST(WindowLayout, NamesAreUniqueAndLabelsSitOnTheSamePage) {
    std::set<std::string> names;
    for (const Control& control : Controls()) {
        EXPECT_TRUE(names.insert(control.name).second) << control.name;
        if (!control.label) continue;
        const Control& label = ControlNamed(control.label);
        EXPECT_EQ(label.kind, Kind::Label) << control.name;
        EXPECT_EQ(label.page, control.page) << control.name;
        EXPECT_EQ(AccessibleName(control), label.caption);
    }
    EXPECT_THROW(ControlNamed("Button99"), std::out_of_range);
}

TEST(WindowLayout, ShownControlsFitInsideThePageControl) {
    const Bounds pages = MainWindow().pages;
    for (const Control& control : Controls()) {
        if (control.kind == Kind::Label || control.bounds.hidden()) continue;
        EXPECT_GE(control.bounds.x, 0) << control.name;
        EXPECT_GE(control.bounds.y, 0) << control.name;
        EXPECT_LE(control.bounds.x + control.bounds.width, pages.width) << control.name;
        EXPECT_LE(control.bounds.y + control.bounds.height, pages.height) << control.name;
    }
    EXPECT_LE(pages.x + pages.width, MainWindow().bounds.width);
    EXPECT_LE(pages.y + pages.height, MainWindow().bounds.height);
}

TEST(WindowLayout, ControlsNameThemselvesByCaptionOrName) {
    EXPECT_EQ(AccessibleName(ControlNamed("Button17")), "dissconnect");
    EXPECT_EQ(AccessibleName(ControlNamed("Label34")), "( This will clean-out the upload folder first !! )");
    EXPECT_EQ(AccessibleName(ControlNamed("Memo1")), "Memo1");
    EXPECT_EQ(AccessibleName(ControlNamed("Edit13")), "Login Password :");
}

}  // namespace
}  // namespace quorvel::layout
