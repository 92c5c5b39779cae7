// The window's scan of many files: its rows reach the table as growing ranges, in order, from
// work that runs off the window's thread, and the progress bars take coalesced updates.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::WindowHarness;

TEST(WindowScan, ManyFilesReachTheTableInOrderAsGrowingRangesNotOneByOne) {
    constexpr int kFiles = 1000;
    TempDir dir;
    dir.write("Arma2/arma2.exe", "exe");
    // i % 7 spreads the 1000 files over seven mod folders, with zero-padded names f0000 to f0999.
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Arma2/@m%d/addons/f%04d.pbo", i % 7, i);
        dir.write(name, "content " + std::to_string(i));
    }
    WindowHarness w(dir);
    auto* table = w.find<QTableView>("StringGrid1");
    std::vector<std::pair<int, int>> inserted;
    int resets = 0;
    // Every inserted range and every reset of the table's model is recorded to show how the rows
    // arrive.
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The first inserted range must start at the rows already shown before the scan.
    const int rowsBefore = table->model()->rowCount();

    QTest::keyClicks(w.find<QLineEdit>("edSelected"), QString::fromStdString((dir.path() / "Arma2").string()));
    // The checks below follow the click with no waiting, so they see the scan's final state.
    QTest::mouseClick(w.find<QPushButton>("Button2"), Qt::LeftButton);

    EXPECT_EQ(w.texts(), std::vector<std::string>{"All files have been listed !"});
    ASSERT_EQ(table->model()->rowCount(), kFiles);
    EXPECT_EQ(w.find<QLineEdit>("Edit1")->text(), QString::number(kFiles));
    // No model reset: rows must arrive through insertions only.
    EXPECT_EQ(resets, 0);
    // The inserted ranges follow each other from the rows shown before to the last file.
    ASSERT_FALSE(inserted.empty());
    int next = rowsBefore;
    for (const auto& [first, last] : inserted) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, kFiles);
    // Fewer than 100 insertions for 1000 files shows the rows are handed over in batches.
    EXPECT_LT(inserted.size(), static_cast<std::size_t>(kFiles / 10)) << "rows are handed over in batches";
    // Checks the first, second, middle and last rows; each path cell is relative to the game
    // folder with backslashes, so for i = 3 "\@m3\addons\f0003.pbo" becomes
    // "/@m3/addons/f0003.pbo" before the file is hashed.
    for (int r : {0, 1, kFiles / 2, kFiles - 1}) {
        const std::string path = table->model()->index(r, 0).data().toString().toStdString();
        const std::string key = table->model()->index(r, 1).data().toString().toStdString();
        std::string native = path;
        for (char& c : native) c = c == '\\' ? '/' : c;
        EXPECT_EQ(key, FileMD5Hex((dir.path() / "Arma2").string() + native)) << path;
    }
}

TEST(WindowScan, AFileThatCannotBeOpenedShowsTheRowsBeforeItAndTheErrorBox) {
    TempDir dir;
    dir.write("Arma2/arma2.exe", "exe");
    dir.write("Arma2/good.pbo", "abc");
    dir.write("Arma2/later.bikey", "");
    // bad.bisign links to a path that does not exist, so opening it fails with no such file.
    const auto bad = dir.path() / "Arma2/bad.bisign";
    std::filesystem::create_symlink(dir.path() / "gone", bad);
    WindowHarness w(dir);
    QTest::keyClicks(w.find<QLineEdit>("edSelected"), QString::fromStdString((dir.path() / "Arma2").string()));
    QTest::mouseClick(w.find<QPushButton>("Button2"), Qt::LeftButton);

    // Exactly one message, the error box, with no completion box after it.
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0], (test::ShownMessage{MessageKind::Error,
                                                 "Cannot open file \"" + bad.string() + "\". No such file or directory"}));
    auto* table = w.find<QTableView>("StringGrid1");
    // Only good.pbo reaches the table, and Edit1 counts that one row.
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), "\\good.pbo");
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(w.find<QLineEdit>("Edit1")->text(), "1");
    // After the failure the window is usable again: button and page enabled, and no busy cursor
    // left behind.
    EXPECT_TRUE(w.find("Button2")->isEnabled());
    EXPECT_TRUE(w.find("TabSheet1")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WindowScan, ProgressBarsFollowTheirWorkerThroughCoalescedUpdates) {
    TempDir dir;
    WindowHarness w(dir);
    auto* meter = w.find<QProgressBar>("AbMeter1");
    std::vector<int> shown;
    QObject::connect(meter, &QProgressBar::valueChanged, [&](int v) { shown.push_back(v); });
    // The worker stores 101 values, each 50 times, while the window's event loop does not run.
    std::thread worker([&] {
        for (int p = 0; p <= 100; ++p)
            for (int again = 0; again < 50; ++again) w.ws().AbMeter1.store(p);
    });
    worker.join();
    // The join runs on the window's thread, so no event could be processed and the bar has not
    // changed yet.
    EXPECT_TRUE(shown.empty()) << "values reach the bar through the window's event loop";
    EXPECT_TRUE(test::WaitUntil([&] { return meter->value() == 100; }));
    // All 5050 stores collapse into a single update that carries only the last value.
    EXPECT_EQ(shown, std::vector<int>{100}) << "one update for all the steps the worker made meanwhile";
}

}  // namespace
}  // namespace quorvel
