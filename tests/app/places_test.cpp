// With QUORVEL_PICTURES naming a folder: the four pages as pictures after a scan of a small game
// folder, and every control's place as a table ("name x y width height" inside its page), which
// the Win32 window's tests compare with their own (tests/windows/journey_test.cpp).
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "app/layout/WindowLayout.h"
#include "tests/app/AppTestSupport.h"

namespace quorvel {
namespace {

TEST(WindowPlaces, PicturesAndPlacesForTheWin32Window) {
    const char* folder = std::getenv("QUORVEL_PICTURES");
    if (!folder || !*folder) GTEST_SKIP() << "QUORVEL_PICTURES names no folder";
    test::TempDir dir, settings;
    dir.write("game/arma2.exe", "game");
    for (const char* addon : {"game/AddOns/a.pbo", "game/AddOns/b.pbo.bisign", "game/@Мод/addons/ä ö.pbo", "game/keys/k.bikey"})
        dir.write(addon, addon);
    test::WindowHarness w(settings);
    w.chooser().browseAnswers = {(dir.path() / "game").string()};
    test::Click(w, "Button1");
    test::Click(w, "Button2");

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
