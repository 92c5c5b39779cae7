#pragma once
// What the window tests share: one application on the offscreen platform, a window whose
// message boxes and folder choosers are answered by the test, and bounded waiting.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <deque>
#include <filesystem>
#include <system_error>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/QtShell.h"
#include "app/logic/FolderChooser.h"
#include "app/qt/Unit1.h"
#include "tests/support/TempDir.h"

QT_BEGIN_NAMESPACE
// Readable failures for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quorvel::test {

inline QApplication& TestApp() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);  // lives to the end of the process
        a->setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// Lets the event loop run until `done` holds or `limit` has passed.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Answers the folder choosers from queues that the test fills; an empty queue is a cancel.
class ScriptedChooser : public FolderChooser {
public:
    std::deque<std::string> browseAnswers;
    std::deque<std::optional<std::string>> selectAnswers;
    std::vector<std::string> titles, startFolders;

    std::string browseForFolder(const std::string& title) override {
        titles.push_back(title);
        if (browseAnswers.empty()) return {};
        auto answer = browseAnswers.front();
        browseAnswers.pop_front();
        return answer;
    }
    bool selectDirectory(std::string& path) override {
        startFolders.push_back(path);
        if (selectAnswers.empty() || !selectAnswers.front()) {
            if (!selectAnswers.empty()) selectAnswers.pop_front();
            return false;
        }
        path = *selectAnswers.front();
        selectAnswers.pop_front();
        std::error_code ec;  // a typed folder is made, as the real chooser does after asking
        std::filesystem::create_directories(path, ec);
        return true;
    }
};

struct ShownMessage {
    MessageKind kind;
    std::string text;
    bool operator==(const ShownMessage&) const = default;
};

// A window over a settings file in its own temp folder, with recorded message boxes.
class WindowHarness {
public:
    explicit WindowHarness(const TempDir& dir, std::string settingsName = "quorvel.ini")
        : settingsPath_((dir.path() / settingsName).string()), keyFile_((dir.path() / "user/password.key").string()) {
        TestApp();
        open();
    }

    void open() {
        form_ = std::make_unique<TForm1>(settingsPath_, keyFile_);
        auto chooser = std::make_unique<ScriptedChooser>();
        chooser_ = chooser.get();
        form_->logic().setFolderChooser(std::move(chooser));
        form_->shell().setPresenter([this](MessageKind kind, const QString& text) {
            messages.push_back({kind, text.toStdString()});
            if (onMessage) onMessage(messages.back());
        });
        form_->show();
    }
    // Closes the window as the user would; true when it closed.
    bool close() { return form_->close(); }
    void reopen() {
        form_.reset();
        open();
    }

    TForm1& form() { return *form_; }
    FormState& ws() { return form_->state(); }
    ScriptedChooser& chooser() { return *chooser_; }
    const std::string& settingsPath() const { return settingsPath_; }
    const std::string& keyFile() const { return keyFile_; }

    template <class T = QWidget>
    T* find(const char* name) {
        return form_->findChild<T*>(name);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.text);
        return out;
    }

    std::vector<ShownMessage> messages;
    std::function<void(const ShownMessage&)> onMessage;

private:
    std::string settingsPath_, keyFile_;
    std::unique_ptr<TForm1> form_;
    ScriptedChooser* chooser_ = nullptr;
};

// A left click on the window's button of that component name.
inline void Click(WindowHarness& w, const char* button) {
    QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);
}

}  // namespace quorvel::test
