/*
 * Runs a Qt application whose only window is a placeholder label, until the application quits.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel placeholder("Quorvel V1.");
    placeholder.show();
    return app.exec();
}
