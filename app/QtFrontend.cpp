/*
 * Performs the Frontend operations for a Qt window. Messages are always shown on the window's
 * thread: a worker's request is handed over and the worker waits until the box is dismissed.
 * runBlocking runs work on its own thread while a local event loop keeps the window responsive.
 * Busy mode combines the override cursor with disabling buttons and work pages found by object
 * name. catchUp_ runs before each message, each pump and after each piece of work, so the views
 * show the models' state.
 */
#include "app/QtFrontend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <array>
#include <exception>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

// Buttons are looked up by object name; a name with no matching widget is skipped.
struct BusyButtons {
    BusyOperation operation;
    std::vector<const char*> buttons;  // disabled in this order
};

const std::array kBusyButtons{
    BusyButtons{BusyOperation::AddonScan, {"Button1", "Button2", "Button3", "Button4"}},
    BusyButtons{BusyOperation::PackAndCopy, {"Button8", "Button9", "Button11"}},
};

constexpr std::array kWorkPages{"TabSheet1", "TabSheet2", "TabSheet3"};

// Compares the calling thread with the thread of the application object, where the window lives.
bool OnWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Error uses the critical icon; Info and Guard share a plain box with no icon.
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

QtFrontend::QtFrontend(QWidget& form, std::function<void()> catchUp)
    : form_(form), catchUp_(std::move(catchUp)),
      presenter_([this](MessageKind kind, const QString& text) { DefaultPresenter(&form_, kind, text); }) {}

void QtFrontend::present(MessageKind kind, const std::string& text) {
    // Capturing by reference works because the blocking call does not return until the nested
    // present has finished on the window's thread.
    if (!OnWindowThread()) {
        // Message boxes belong to the window's thread, which waits for the worker in an event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { present(kind, text); }, Qt::BlockingQueuedConnection);
        return;
    }
    catchUp_();
    presenter_(kind, QString::fromStdString(text));
}

void QtFrontend::showMessage(Notice kind, const std::string& text) {
    present(kind == Notice::Guard ? MessageKind::Guard : MessageKind::Info, text);
}

void QtFrontend::showError(const std::string& text) { present(MessageKind::Error, text); }

void QtFrontend::pump() {
    if (!OnWindowThread()) return;
    catchUp_();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtFrontend::runBlocking(const std::function<void()>& work) {
    // Already on a worker, so the work runs inline; nested calls never start a second thread.
    if (!OnWindowThread()) {
        work();
        return;
    }
    // No input reaches the work pages while the worker may be reading what they edit.
    std::vector<std::pair<QWidget*, bool>> pages;
    for (const char* name : kWorkPages) {
        if (auto* page = form_.findChild<QWidget*>(name)) {
            // The previous state is remembered, so a page that was already disabled stays disabled
            // afterwards.
            pages.emplace_back(page, page->isEnabled());
            page->setEnabled(false);
        }
    }
    ++workerDepth_;
    std::exception_ptr failure;
    {
        QEventLoop loop;
        // The jthread is joined as the block ends, after the loop has returned, so failure is read
        // only once the worker has finished.
        std::jthread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // Queued behind every line the work handed over to the window meanwhile.
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        // The loop also ends early when the application quits; the worker is joined regardless.
        loop.exec(QEventLoop::AllEvents);
    }
    --workerDepth_;
    for (auto& [page, enabled] : pages) page->setEnabled(enabled);
    catchUp_();
    // Work that threw reaches the caller on the window's thread, after pages are restored and
    // views caught up.
    if (failure) std::rethrow_exception(failure);
}

void QtFrontend::busyCursor(bool on) {
    // Qt stacks override cursors, so without this flag two calls with true would need two
    // restores.
    if (on == cursorBusy_) return;
    cursorBusy_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtFrontend::setWorkPagesEnabled(bool enabled) {
    for (const char* name : kWorkPages) {
        if (auto* page = form_.findChild<QWidget*>(name)) page->setEnabled(enabled);
    }
}

void QtFrontend::busyControls(BusyOperation operation, bool disabled) {
    for (const auto& [op, buttons] : kBusyButtons) {
        if (op != operation) continue;
        for (const char* name : buttons) {
            if (auto* button = form_.findChild<QWidget*>(name)) button->setEnabled(!disabled);
        }
    }
    // The work pages follow every operation's busy state, whichever buttons belong to it.
    setWorkPagesEnabled(!disabled);
    if (disabled) {
        busy_.insert(operation);
    } else {
        busy_.erase(operation);
    }
}

void QtFrontend::leaveBusyMode() {
    busyCursor(false);
    while (!busy_.empty()) busyControls(*busy_.begin(), false);
}

}  // namespace quorvel
