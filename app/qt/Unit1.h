#pragma once
// The main window on Qt: the four pages made from the layout table, each control bound by name
// to the window's logic, which does everything else.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/QtShell.h"
#include "app/qt/Views.h"
#include "app/logic/WindowLogic.h"

class QTabWidget;

namespace quorvel {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `settingsFile` empty: SettingsFile::DefaultPath(). `keyFile` empty: the user's key file.
    explicit TForm1(std::string settingsFile = {}, std::string keyFile = {});
    ~TForm1() override;  // FormDestroy: the client session aborts and disconnects as it goes

    WindowLogic& logic() { return *logic_; }
    QtShell& shell() { return shell_; }
    FormState& state() { return logic_->state(); }

    // Brings every view up to date with the window's models.
    void catchUp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();  // Unit1Layout.cpp

    QtShell shell_;
    std::vector<ViewBinding*> views_;  // children of the pages
    QTabWidget* pageControl_ = nullptr;
    std::unique_ptr<WindowLogic> logic_;
};

}  // namespace quorvel
