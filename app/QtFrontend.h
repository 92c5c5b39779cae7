#pragma once
// The window's side of the core operations: message boxes, pumping, work off the window's
// thread, and busy mode.
#include <QString>
#include <QWidget>
#include <functional>
#include <set>

#include "util/Frontend.h"

namespace quorvel {

enum class MessageKind { Info, Guard, Error };
// Shows one message and returns when it has been dismissed. Tests put their own in place.
using MessagePresenter = std::function<void(MessageKind, const QString&)>;

class QtFrontend : public Frontend {
public:
    // `catchUp(liveOnly)` brings the views up to date; with liveOnly, only the views whose
    // models may be written by a worker meanwhile (logs, progress bars).
    QtFrontend(QWidget& form, std::function<void(bool liveOnly)> catchUp);

    void setPresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

    void showMessage(Notice kind, const std::string& text) override;
    void showError(const std::string& text);  // the application's error box
    void pump() override;
    void runBlocking(const std::function<void()>& work) override;
    bool stopping() const override { return stopping_; }
    // The window has closed while an operation runs: it ends at its next step.
    void requestStop() { stopping_ = true; }
    void busyCursor(bool on) override;
    void busyControls(BusyOperation operation, bool disabled) override;

    // After a failure that ended an operation inside busy mode: the window is usable again.
    void leaveBusyMode();
    bool workerRunning() const { return workerDepth_ > 0; }

private:
    void present(MessageKind kind, const std::string& text);
    void setWorkPagesEnabled(bool enabled);

    QWidget& form_;
    std::function<void(bool)> catchUp_;
    MessagePresenter presenter_;
    bool cursorBusy_ = false;
    std::set<BusyOperation> busy_;
    int workerDepth_ = 0;
    bool stopping_ = false;
};

}  // namespace quorvel
