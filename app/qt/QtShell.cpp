/*
 * Carries out WindowShell for a Qt form. Controls are looked up among the form's descendants by
 * object name, and messages go through a presenter that can be replaced. Calls cross to the
 * window's thread through Qt's queued connections. runWithEvents starts the work on a separate
 * thread and runs a local event loop so painting and posted calls go on. The worker's last act
 * queues the loop's quit, so the loop ends after what the work posted before it.
 */
#include "app/qt/QtShell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <exception>
#include <thread>

#include "app/qt/Views.h"

namespace quorvel {

namespace {

// Errors get the critical box; Info and Guard share one plain box with no icon and look the same.
void DefaultPresenter(QWidget* owner, MessageKind kind, const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (kind == MessageKind::Error) {
        QMessageBox::critical(owner, title, text);
    } else {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
        box.exec();
    }
}

}  // namespace

QtShell::QtShell(QWidget& form, std::function<void()> catchUp)
    : form_(form), catchUp_(std::move(catchUp)),
      presenter_([this](MessageKind kind, const QString& text) { DefaultPresenter(&form_, kind, text); }) {}

void QtShell::present(MessageKind kind, const std::string& text) { presenter_(kind, QString::fromStdString(text)); }

// A name that matches no descendant yields null, which enabled reports as disabled and setEnabled
// ignores.
QWidget* QtShell::find(std::string_view component) const {
    return form_.findChild<QWidget*>(QString::fromUtf8(component.data(), static_cast<qsizetype>(component.size())));
}

bool QtShell::enabled(std::string_view component) const {
    const QWidget* control = find(component);
    return control && control->isEnabled();
}

void QtShell::setEnabled(std::string_view component, bool on) {
    if (QWidget* control = find(component)) control->setEnabled(on);
}

void QtShell::setWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool QtShell::onWindowThread() const {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void QtShell::runWithEvents(const std::function<void()>& work) {
    std::exception_ptr failure;
    {
        // The loop and the worker share one scope: leaving it joins the worker, so failure is read
        // only after the worker can no longer write it.
        QEventLoop loop;
        std::jthread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued behind every call the work posted meanwhile.
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        // The loop also ends early when the application quits; the worker is joined regardless.
        loop.exec(QEventLoop::AllEvents);
    }
    if (failure) std::rethrow_exception(failure);
}

void QtShell::post(std::function<void()> call) {
    // Queued on receiver_, so calls still waiting when the shell is destroyed never run.
    QMetaObject::invokeMethod(&receiver_, std::move(call), Qt::QueuedConnection);
}

void QtShell::callAndWait(const std::function<void()>& call) {
    // A blocking queued call made from the window's thread itself would never return, hence the
    // rule that only runWithEvents work calls this.
    QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

// at() throws std::out_of_range for a pane whose view has not been set yet.
LogSink& QtShell::log(LogPane pane) { return *logs_.at(pane); }

int QtShell::logLines(LogPane pane) const { return logs_.at(pane)->lineCount(); }

}  // namespace quorvel
