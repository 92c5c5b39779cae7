#pragma once
// The Qt window's side of the window's logic: message boxes, controls found by object name,
// the override cursor, work on a thread of its own under a local event loop, and queued calls.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "app/logic/WindowShell.h"

namespace quorvel {

class LogView;

// Shows one message and returns when it has been dismissed. Tests put their own in place.
using MessagePresenter = std::function<void(MessageKind, const QString&)>;

class QtShell : public WindowShell {
public:
    // `catchUp` brings the views up to date with the window's models.
    QtShell(QWidget& form, std::function<void()> catchUp);

    void setPresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }
    // The log panes, once the window has made them.
    void setLog(LogPane pane, LogView* view) { logs_[pane] = view; }

    void present(MessageKind kind, const std::string& text) override;
    void catchUp() override { catchUp_(); }
    bool enabled(std::string_view component) const override;
    void setEnabled(std::string_view component, bool on) override;
    void setWaitCursor(bool on) override;
    bool onWindowThread() const override;
    void runWithEvents(const std::function<void()>& work) override;
    void post(std::function<void()> call) override;
    void callAndWait(const std::function<void()>& call) override;
    LogSink& log(LogPane pane) override;
    int logLines(LogPane pane) const override;

private:
    QWidget* find(std::string_view component) const;

    QWidget& form_;
    std::function<void()> catchUp_;
    MessagePresenter presenter_;
    std::map<LogPane, LogView*> logs_;
    QObject receiver_;  // posted calls die with it
};

}  // namespace quorvel
