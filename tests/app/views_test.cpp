// The views over the window's models, and the folder chooser that creates folders.
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "app/qt/QtFolderChooser.h"
#include "app/qt/Views.h"
#include "tests/app/AppTestSupport.h"

namespace quorvel {
namespace {

using test::TempDir;

// Collects the display text of one column in every model row, so whole columns can be compared as
// vectors.
std::vector<std::string> Column(const QAbstractItemModel& model, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.index(r, col).data().toString().toStdString());
    return out;
}

TEST(GridView, ShowsOnlyTheRowsBelowTheRowCountWithAFixedHeader) {
    test::TestApp();
    // Judging by the `setCell` calls, the arguments are columns then rows. Cells are addressed
    // column first, and row 0 holds the header texts.
    Grid grid(2, 2);
    grid.setCell(0, 0, "Addon Name");
    grid.setCell(1, 0, "CRC key");
    GridView view(grid, {462, 283}, nullptr);
    // Grid row 0 becomes the Qt header, so a grid of two rows shows one model row.
    EXPECT_EQ(view.model()->rowCount(), 1) << "a header and one empty row";
    EXPECT_FALSE(view.horizontalHeader()->isHidden());

    // Cells are written up to row 5 while the count is still 2. They stay stored and appear once
    // the count covers them.
    for (int r = 1; r <= 5; ++r) grid.setCell(0, r, "row " + std::to_string(r));
    grid.setRowCount(4);
    // The view does not follow the grid on its own. `catchUp` is what pulls in the new count and
    // texts.
    view.catchUp();
    // With a count of 4, rows 1 to 3 are shown. Row 0 stays in the header, as the header check
    // below confirms.
    EXPECT_EQ(Column(*view.model(), 0), (std::vector<std::string>{"row 1", "row 2", "row 3"}));
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Addon Name");

    grid.setRowCount(3);  // rows past the count keep their texts, hidden
    view.catchUp();
    EXPECT_EQ(Column(*view.model(), 0), (std::vector<std::string>{"row 1", "row 2"}));
    grid.setRowCount(6);
    view.catchUp();
    EXPECT_EQ(Column(*view.model(), 0), (std::vector<std::string>{"row 1", "row 2", "row 3", "row 4", "row 5"}));
    // Cells carry no editable flag, so the user cannot change grid texts through the view.
    EXPECT_FALSE(view.model()->flags(view.model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST(GridView, RowCountOneTurnsTheHeaderIntoAScrollingRowForGood) {
    test::TestApp();
    Grid grid(3, 5);
    grid.setCell(0, 0, "Addon Name");
    grid.setCell(0, 1, "first");
    GridView view(grid, {218, 150, 220}, nullptr);
    // A grid of five rows gives four model rows under the header.
    ASSERT_EQ(view.model()->rowCount(), 4);

    // A count of one leaves only the header row. From then on it is shown as an ordinary row and
    // the Qt header is hidden.
    grid.setRowCount(1);
    view.catchUp();
    EXPECT_TRUE(view.horizontalHeader()->isHidden());
    EXPECT_EQ(Column(*view.model(), 0), std::vector<std::string>{"Addon Name"}) << "row 0 is an ordinary row";

    grid.setRowCount(3);
    view.catchUp();
    EXPECT_TRUE(view.horizontalHeader()->isHidden()) << "and stays one when rows are added again";
    // Row 0 is still shown as data after growing to three rows. Row 2 was never set and shows
    // empty.
    EXPECT_EQ(Column(*view.model(), 0), (std::vector<std::string>{"Addon Name", "first", ""}));
}

TEST(LogView, TakesLinesInOrderFromAnyThreadAndStartsOverAfterAClear) {
    test::TestApp();
    LogView view(nullptr);
    view.append("one");
    view.append("two");
    // Lines appended on the view's own thread appear at once, joined by newlines.
    EXPECT_EQ(view.toPlainText(), "one\ntwo");
    std::thread worker([&] {
        for (const char* line : {"three", "four"}) view.append(line);
    });
    worker.join();
    // Right after the worker joins, its lines are not there yet. They are queued for the event
    // loop and shown only once it runs.
    EXPECT_EQ(view.toPlainText(), "one\ntwo") << "lines from a worker arrive through the event loop";
    // `WaitUntil` lets the queued appends run. The final order matches the order of the `append`
    // calls.
    EXPECT_TRUE(test::WaitUntil([&] { return view.lineCount() == 4; }));
    EXPECT_EQ(view.toPlainText(), "one\ntwo\nthree\nfour");
    view.clear();
    view.append("after");
    // After `clear`, the next line starts the text afresh instead of following an empty line.
    EXPECT_EQ(view.toPlainText(), "after");
    EXPECT_EQ(view.lineCount(), 1);
}

TEST(CheckListView, TicksGoBothWays) {
    test::TestApp();
    CheckList list;
    list.add("\\AddOns\\a.pbo", false);
    list.add("\\Mod\\b.pbo", true);
    CheckListView view(list, nullptr);
    view.catchUp();
    // `catchUp` builds one list item per CheckList entry, with its tick state.
    ASSERT_EQ(view.count(), 2);
    EXPECT_EQ(view.item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(view.item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(view.item(0)->flags() & Qt::ItemIsUserCheckable);

    // A tick made in the view writes straight through to the CheckList entry, without waiting for
    // `catchUp`.
    view.item(0)->setCheckState(Qt::Checked);  // the user ticks
    EXPECT_TRUE(list.items()[0].checked);
    view.catchUp();
    EXPECT_EQ(view.item(0)->checkState(), Qt::Checked);

    list.clear();
    // The list is rebuilt from scratch, so the view drops the old items and shows only the new
    // one.
    list.add("c.pbo.zip", true);
    view.catchUp();
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view.item(0)->text(), "c.pbo.zip");
}

TEST(FieldEdit, BoundBothWaysWithItsText) {
    test::TestApp();
    std::string text = "21";
    int changes = 0;
    // The field is bound to `text` by reference. The callback counts every change that reaches the
    // bound string.
    FieldEdit field(text, nullptr, [&] { ++changes; });
    EXPECT_EQ(field.text(), "21");
    // `setText` updates the bound string and fires the callback once.
    field.setText("2121");  // as the user types
    EXPECT_EQ(text, "2121");
    EXPECT_EQ(changes, 1);
    text = "from an operation";
    field.catchUp();
    EXPECT_EQ(field.text(), "from an operation");
    field.catchUp();
    // The first `catchUp` found a new text and counted one change. The second found the same text
    // and counted none, giving 2 in total.
    EXPECT_EQ(changes, 2) << "catching up with an unchanged text changes nothing";
}

TEST(SelectDirectoryDialog, CreatesATypedFolderOnlyWhenTheUserAgrees) {
    test::TestApp();
    TempDir dir;
    const auto wanted = dir.path() / "new" / "nested";
    std::vector<QString> questions;
    bool agree = false;
    // The callback stands in for the yes/no question. Its return value decides whether a missing
    // folder is created.
    SelectDirectoryDialog dialog(nullptr, QString::fromStdString(dir.str()), [&](const QString& question) {
        questions.push_back(question);
        return agree;
    });
    EXPECT_EQ(dialog.windowTitle(), "Select Directory");
    dialog.show();
    dialog.selectFile(QString::fromStdString(wanted.string()));
    // `chosenFolder` reports the typed path even though it does not exist yet.
    EXPECT_EQ(dialog.chosenFolder().toStdString(), wanted.string());

    dialog.accept();  // No: the dialog stays open and nothing is made
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "The specified directory does not exist. Create it?");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(std::filesystem::exists(wanted));

    agree = true;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The two missing levels `new` and `nested` were both created on a single accept.
    EXPECT_TRUE(std::filesystem::is_directory(wanted)) << "made with its parents";

    SelectDirectoryDialog existing(nullptr, QString::fromStdString(dir.str()), [&](const QString&) {
        ADD_FAILURE() << "an existing folder needs no question";
        return false;
    });
    existing.show();
    existing.accept();
    EXPECT_EQ(existing.result(), QDialog::Accepted);
    // The chosen folder is compared with the canonical form of the start folder, since that is the
    // form the dialog reports.
    EXPECT_EQ(existing.chosenFolder().toStdString(), std::filesystem::canonical(dir.path()).string());
}

}  // namespace
}  // namespace quorvel
