// Times the window's "Find all .Pbo, .BiSign and .BiKey files " as a user clicks it, offscreen:
//
//   window_scan_bench GAME_FOLDER WORK_FOLDER
//
// WORK_FOLDER holds the window's settings file. Prints the table as `quorvel-cli scan` prints it
// to standard output, and "seconds <s>" on standard error; exits 1 when the scan did not end with
// "All files have been listed !".
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/qt/Unit1.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: window_scan_bench GAME_FOLDER WORK_FOLDER\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string work = argv[2];
    quorvel::TForm1 form(work + "/quorvel.ini", work + "/password.key");
    std::vector<std::string> messages;
    form.shell().setPresenter([&](quorvel::MessageKind, const QString& text) { messages.push_back(text.toStdString()); });
    form.show();
    form.findChild<QLineEdit*>("edSelected")->setText(QString::fromLocal8Bit(argv[1]));
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    form.findChild<QPushButton*>("Button2")->click();  // returns when the scan and its message are over
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    if (messages != std::vector<std::string>{"All files have been listed !"}) {
        for (const auto& m : messages) std::cerr << "message: " << m << '\n';
        return 1;
    }
    const auto& local = form.state().local;
    std::string out;
    for (int r = 1; r <= local.listed; ++r) out.append(local.table.cell(0, r)).append(1, '\t').append(local.table.cell(1, r)).append(1, '\n');
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::printf("%d\n", local.listed);
    std::cerr << "seconds " << seconds << " counter " << form.findChild<QLineEdit*>("Edit1")->text().toStdString() << '\n';
    return 0;
}
