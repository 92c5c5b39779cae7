#pragma once
// The window's side of the core operations: message boxes, pumping, work off the window's
// thread, and busy mode.
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <set>

#include "util/Frontend.h"

namespace quorvel {

enum class MessageKind { Info, Guard, Error };
// The operations with a busy mode of their own: the hourglass cursor, then their buttons and
// the three work pages.
enum class BusyOperation { AddonScan, PackAndCopy };
// Shows one message and returns when it has been dismissed. Tests put their own in place.
using MessagePresenter = std::function<void(MessageKind, const QString&)>;

class QtFrontend : public Frontend {
public:
    // `catchUp` brings the views up to date with the window's models.
    QtFrontend(QWidget& form, std::function<void()> catchUp);

    void setPresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

    void showMessage(Notice kind, const std::string& text) override;
    void showError(const std::string& text);  // the application's error box
    // Shows the models' current state and lets pending window events run.
    void pump();
    // The work runs on a thread of its own while the window goes on handling events; its end
    // arrives as a queued call, after everything it handed over before.
    void runBlocking(const std::function<void()>& work) override;
    bool stopping() const override { return stopping_.load(); }
    // The window has closed while an operation runs: it ends at its next step.
    void requestStop() { stopping_ = true; }
    void busyCursor(bool on);
    void busyControls(BusyOperation operation, bool disabled);

    // After a failure that ended an operation inside busy mode: the window is usable again.
    void leaveBusyMode();
    bool workerRunning() const { return workerDepth_ > 0; }

private:
    void present(MessageKind kind, const std::string& text);
    void setWorkPagesEnabled(bool enabled);

    QWidget& form_;
    std::function<void()> catchUp_;
    MessagePresenter presenter_;
    bool cursorBusy_ = false;
    std::set<BusyOperation> busy_;
    int workerDepth_ = 0;
    std::atomic<bool> stopping_{false};  // read by the work running off the window's thread
};

}  // namespace quorvel
