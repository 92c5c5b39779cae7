// Process entry: the application, the main window, and the event loop until the window closes.
#include <QApplication>
#include <QSessionManager>

#include "app/qt/SignalCloser.h"
#include "app/qt/Unit1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quorvel::TForm1 form;
    // A termination signal or the end of the session closes the window as the user would.
    quorvel::SignalCloser closer([&form] { form.close(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager&) { form.close(); });
    form.show();
    return app.exec();
}
