// Closing the window while a download hangs on a stalled host: the close ends the transfer
// (ABOR, QUIT), keeps the partial file for the next run, saves the settings, and the window's
// operation returns instead of waiting for the host.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "tests/app/AppTestSupport.h"
#include "tests/ftp/client_FakeFtpServer.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::Click;
using test::WindowHarness;
namespace fs = std::filesystem;

// The download's partial file in `folder`, or none yet.
std::optional<fs::path> Partial(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".incoming-big.zip.")) return entry.path();
    return std::nullopt;
}

TEST(WindowClose, ClosingDuringADownloadFromAStalledHostEndsItAndKeepsThePartial) {
    TempDir dir;
    const fs::path download = dir.path() / "download";
    fs::create_directories(download);
    constexpr std::size_t kArrives = 64 * 1024;
    WindowHarness w(dir);
    auto host = std::make_unique<test::FakeFtpServer>(
        test::FakeFtpOptions{.files = {{"big.zip", std::string(1 << 20, 'z')}}, .stallAfter = kArrives});

    auto* port = w.find<QLineEdit>("Edit3");
    port->selectAll();
    QTest::keyClicks(port, QString::number(host->port()));
    Click(w, "Button5");
    w.chooser().selectAnswers = {download.string()};
    Click(w, "Button15");
    w.ws().CheckListBox1.add("big.zip", true);

    // The click returns only once the download has ended, so everything after it is driven by
    // timers inside the window's own loop: close once the host has sent part of the file and
    // stalls, and if the close does not end the download in time, stop the host so that the test
    // ends (and fails).
    bool timedOut = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!host || !host->stalling()) return;
        closer.stop();
        EXPECT_TRUE(w.close());
    });
    closer.start(20);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        host.reset();
    });
    deadline.start(std::chrono::seconds(30));
    Click(w, "Button21");
    closer.stop();
    deadline.stop();

    ASSERT_FALSE(timedOut) << "closing the window did not end the download";
    EXPECT_FALSE(w.form().isVisible());
    ASSERT_TRUE(host->waitSessionsEnded(1)) << "the control connection is still open";
    const auto commands = host->commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "ABOR"), commands.end());
    EXPECT_EQ(commands.back(), "QUIT");
    const auto partial = Partial(download);
    ASSERT_TRUE(partial) << "the partial file is kept for the next run";
    EXPECT_EQ(fs::file_size(*partial), kArrives) << "everything that arrived is kept";
    EXPECT_FALSE(fs::exists(download / "big.zip"));
    EXPECT_TRUE(fs::exists(w.settingsPath())) << "the settings are saved as on every close";
}

}  // namespace
}  // namespace quorvel
