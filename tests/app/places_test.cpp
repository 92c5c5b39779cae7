// With QUORVEL_PICTURES naming a folder: the four pages as pictures once the host has scanned,
// packed and started serving the same small game folder as the Win32 window's journey, and every
// control's place as a table ("name x y width height" inside its page), which
// the Win32 window's tests compare with their own (tests/windows/journey_test.cpp).
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <utility>

#include "app/layout/WindowLayout.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Process.h"

namespace quorvel {
namespace {

TEST(WindowPlaces, PicturesAndPlacesForTheWin32Window) {
    const char* folder = std::getenv("QUORVEL_PICTURES");
    if (!folder || !*folder) GTEST_SKIP() << "QUORVEL_PICTURES names no folder";
    test::TempDir dir, settings;
    dir.write("game/arma2.exe", "game");
    for (const auto& [addon, content] : {std::pair{"AddOns/a.pbo", "alpha"}, {"AddOns/b.pbo.bisign", "bravo"},
                                         {"@Мод/addons/ä ö.pbo", "charlie"}, {"keys/k.bikey", "kilo"}})
        dir.write(std::string("game/") + addon, content);
    test::WindowHarness w(settings);
    w.chooser().browseAnswers = {(dir.path() / "game").string()};
    test::Click(w, "Button1");
    test::Click(w, "Button2");
    auto* hosting = w.find<QListWidget>("CheckListBox2");
    for (int i = 0; i < hosting->count(); ++i) hosting->item(i)->setCheckState(Qt::Checked);
    w.chooser().selectAnswers = {(dir.path() / "upload").string()};
    test::Click(w, "Button8");
    test::Click(w, "Button11");
    auto* port = w.find<QLineEdit>("Edit8");
    port->clear();
    QTest::keyClicks(port, QString::number(test::FreePort()));
    test::Click(w, "Button12");
    ASSERT_EQ(w.ws().Edit9, "activated");

    QDir().mkpath(folder);
    auto* pages = w.find<QTabWidget>(layout::MainWindow().pagesName);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QTest::qWait(50);
        w.form().grab().save(QString(folder) + "/qt-" + layout::Pages()[static_cast<std::size_t>(i)].name + ".png");
    }
    std::ofstream out(std::string(folder) + "/qt-places.txt");
    for (const layout::Control& c : layout::Controls()) {
        const QWidget* control = w.find(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        if (control->isHidden()) continue;
        const QRect r = control->geometry();
        out << c.name << ' ' << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
    }
}

}  // namespace
}  // namespace quorvel
