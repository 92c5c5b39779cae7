#pragma once
// The main window: four pages of controls, and one handler per control that runs the matching
// core operation with the window's values and shows what it reports. The core does the steps
// and the messages; the window does what only a window can (folder choosers, message boxes,
// cursor, disabling, views).
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/FolderChooser.h"
#include "app/FormState.h"
#include "app/QtFrontend.h"
#include "app/SettingsFile.h"
#include "app/Views.h"
#include "client/ClientSession.h"
#include "client/Download.h"
#include "inventory/ListFiles.h"
#include "host/HostingService.h"

class QTabWidget;

namespace quorvel {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `settingsFile` empty: SettingsFile::DefaultPath(). `keyFile` empty: the user's key file.
    explicit TForm1(std::string settingsFile = {}, std::string keyFile = {});
    ~TForm1() override;  // FormDestroy: the client session aborts and disconnects as it goes

    FormState& state() { return state_; }
    QtFrontend& frontend() { return *ui_; }
    HostingService& hostingService() { return service_; }
    ClientSession& clientSession() { return session_; }
    const SettingsFile& settingsFile() const { return settings_; }
    void setFolderChooser(std::unique_ptr<FolderChooser> chooser) { chooser_ = std::move(chooser); }
    bool operationRunning() const { return running_; }

    // Brings every view up to date with the window's models.
    void catchUp();

    // The close sequence: Stop Server, save the settings, Stop Server. False when the settings
    // could not be written; the error has been shown and the window stays open.
    bool FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class HoldOff { None, WorkPages };

    void buildPages();  // Unit1Layout.cpp
    void FormCreate();
    // Runs one handler's operation: never inside another one, with what it lets through shown
    // in the application's error box.
    void runOperation(HoldOff holdOff, const std::function<void()>& operation);
    void updateLoginCopy();
    void updateUploadFolderCopy();
    bool chooseFolder(std::string& folder);
    DownloadPlace downloadPlace() const;
    std::vector<ListRecord> uploadTableRows() const;
    void startServer();
    void stopServer();

    // Page "FindArma"
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // Page "Client Sync Addons"
    void Button5Click();
    void Button6Click();
    void Button17Click();
    void Button15Click();
    void Button16Click();
    void Button21Click();
    void Button22Click();
    void Button7Click();
    void Button18Click();
    void Button20Click();
    // Page "Server Host Addons"
    void Button8Click();
    void Button9Click();
    void Button11Click();
    void Button10Click();
    void Button14Click();
    void Button12Click();
    void Button13Click();
    void Button19Click();
    void Edit8Change();

    FormState state_;
    SettingsFile settings_;
    std::unique_ptr<QtFrontend> ui_;
    std::unique_ptr<FolderChooser> chooser_;
    std::vector<ViewBinding*> views_;  // children of the pages
    LogView* Memo1 = nullptr;          // upload log
    LogView* Memo2 = nullptr;          // server log
    LogView* Memo3 = nullptr;          // client log
    QTabWidget* pageControl_ = nullptr;
    bool running_ = false;
    bool closing_ = false;
    // Declared last: destroyed first, while the logs they write into still exist.
    HostingService service_;
    ClientSession session_;
};

}  // namespace quorvel
