#pragma once
// What the window does, whatever draws it: the values behind every control, one handler per
// button running the matching core operation, the guards that keep operations apart, busy
// mode, start-up and the close sequence. A front end makes the controls from the layout table,
// binds each by component name through binding(), click() and edited(), and provides a
// WindowShell.
#include <memory>
#include <optional>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/SettingsFile.h"
#include "app/logic/FolderChooser.h"
#include "app/logic/FormState.h"
#include "app/logic/WindowShell.h"
#include "client/ClientSession.h"
#include "client/Download.h"
#include "host/HostingService.h"
#include "util/Frontend.h"

namespace quorvel {

// The operations with a busy mode of their own: the wait cursor, then their buttons and the
// three work pages.
enum class BusyOperation { AddonScan, PackAndCopy };

// The model a control of that component name shows; exactly one member is set for a control
// that shows a value, none for labels and buttons.
struct ControlBinding {
    std::string* text = nullptr;                         // edits, both ways
    const int* count = nullptr;                          // count fields
    const Grid* grid = nullptr;                          // string grids
    CheckList* checks = nullptr;                         // check lists; ticks go back in
    const std::vector<std::string>* strings = nullptr;   // list boxes
    PercentMeter* meter = nullptr;                       // progress bars
    std::optional<LogPane> log;                          // log panes
};

class WindowLogic : public Frontend {
public:
    // `settingsFile` empty: SettingsFile::DefaultPath(). `keyFile` empty: the user's key file.
    WindowLogic(WindowShell& shell, std::unique_ptr<FolderChooser> chooser, std::string settingsFile = {},
                std::string keyFile = {});
    ~WindowLogic() override;

    // FormCreate: the settings into the fields, the upload listing, every view caught up. Once
    // the front end has made and bound its controls.
    void start();

    ControlBinding binding(std::string_view component);
    // Runs the handler of the button of that component name.
    void click(std::string_view button);
    // After the text of the field of that component name changed, by the user or by catching up.
    void edited(std::string_view field);

    // The close sequence: Stop Server, save the settings, Stop Server. False when the settings
    // could not be written; the error has been shown and the window stays open.
    bool FormClose();
    // The user (or a termination signal) closes the window: the close sequence, then a running
    // operation is broken off at its next step. True when the window may close.
    bool closeRequested();

    // Frontend, for the core operations.
    void showMessage(Notice kind, const std::string& text) override;
    void runBlocking(const std::function<void()>& work) override;
    bool stopping() const override { return stopping_.load(); }
    void requestStop() { stopping_ = true; }

    void showError(const std::string& text);  // the application's error box
    void busyCursor(bool on);
    void busyControls(BusyOperation operation, bool disabled);
    // After a failure that ended an operation inside busy mode: the window is usable again.
    void leaveBusyMode();

    FormState& state() { return state_; }
    HostingService& hostingService() { return service_; }
    ClientSession& clientSession() { return session_; }
    const SettingsFile& settingsFile() const { return settings_; }
    void setFolderChooser(std::unique_ptr<FolderChooser> chooser) { chooser_ = std::move(chooser); }
    bool operationRunning() const { return running_; }
    bool workerRunning() const { return workerDepth_ > 0; }

private:
    enum class HoldOff { None, WorkPages };
    class WorkPagesHeld;

    void present(MessageKind kind, const std::string& text);
    // Runs one handler's operation: never inside another one, with what it lets through shown
    // in the application's error box.
    void runOperation(HoldOff holdOff, const std::function<void()>& operation);
    void setWorkPagesEnabled(bool enabled);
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

    WindowShell& shell_;
    std::unique_ptr<FolderChooser> chooser_;
    FormState state_;
    SettingsFile settings_;
    bool running_ = false;
    bool closing_ = false;
    bool cursorBusy_ = false;
    std::set<BusyOperation> busy_;
    int workerDepth_ = 0;
    std::atomic<bool> stopping_{false};  // read by the work running off the window's thread
    // Declared last: destroyed first, while the logs they write into still exist.
    HostingService service_;
    ClientSession session_;
};

}  // namespace quorvel
