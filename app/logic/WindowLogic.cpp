/*
 * Ties the window's controls to the core through FormState and WindowLogic. binding() maps
 * component names to fields of the state, click() and edited() map them to handlers, and each
 * button handler runs its core operation inside runOperation. runOperation refuses to start while
 * another operation runs or the window is closing, and shows any std::exception in the error box.
 * Core work reports through the Frontend methods here: runBlocking keeps the work pages held off
 * while a worker runs, and ScanInWindow and PackInWindow turn scan and pack events into table
 * rows. Busy mode is tracked in cursorBusy_ and busy_ so that leaveBusyMode can undo whatever a
 * failure left behind.
 */
#include "app/logic/WindowLogic.h"

#include <array>
#include <chrono>
#include <exception>
#include <map>

#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "ftp/FtpClient.h"
#include "host/UploadFolder.h"
#include "inventory/AddonScan.h"
#include "inventory/ListFiles.h"

namespace quorvel {

namespace {

// Pairs an operation with the buttons busyControls switches for it; null slots are skipped.
struct BusyButtons {
    BusyOperation operation;
    std::array<const char*, 4> buttons;  // disabled in this order; null past the last
};

// Addon scanning switches four buttons. Pack and copy switches three, so its fourth slot is null.
constexpr std::array kBusyButtons{
    BusyButtons{BusyOperation::AddonScan, {"Button1", "Button2", "Button3", "Button4"}},
    BusyButtons{BusyOperation::PackAndCopy, {"Button8", "Button9", "Button11", nullptr}},
};

// TabSheet4 is not listed, so neither busy mode nor WorkPagesHeld ever disables it.
constexpr std::array kWorkPages{"TabSheet1", "TabSheet2", "TabSheet3"};

// The scan's rows are gathered where the files are reported (off the window's thread) and reach
// the window in batches by posted calls, about ten times a second, so that the table grows by
// ranges and the counter moves at a steady rate whatever the number of files. Busy mode as the
// scan starts and ends, on the window's thread; the last rows are laid in as it ends.
class ScanInWindow : public ScanEvents {
public:
    ScanInWindow(LocalAddonList& list, WindowLogic& window, WindowShell& shell)
        : rows_(list), window_(window), shell_(shell) {}
    // Sets the timestamp last, so the first batch goes out at least 100 ms after the scan starts.
    void scanStarted() override {
        window_.busyCursor(true);
        rows_.scanStarted();
        window_.busyControls(BusyOperation::AddonScan, true);
        lastHandOver_ = std::chrono::steady_clock::now();
    }
    // Runs on the scan's thread, so the row is only queued and the window is not touched here.
    void fileFound(int row, const std::string& relativePath) override {
        pending_.push_back({row, relativePath, std::nullopt});
    }
    // Sets the key of the step queued most recently. For example, files listed at 0 to 99 ms stay
    // pending, and the one listed at 100 ms sends the whole batch.
    void fileListed(int, const std::string& key) override {
        pending_.back().key = key;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastHandOver_ < kHandOverInterval) return;
        lastHandOver_ = now;
        // Posted behind the batches before; dropped should this scan have ended without them.
        shell_.post([this, alive = std::weak_ptr<int>(alive_), batch = std::move(pending_)] {
            if (alive.lock()) show(batch);
        });
        // A moved-from vector is valid but unspecified, so it is cleared before the next steps are
        // queued.
        pending_.clear();
    }
    // Runs on the window's thread, so the remaining steps are shown directly rather than posted.
    void scanEnded() override {
        show(pending_);
        pending_.clear();
        window_.busyCursor(false);
        window_.busyControls(BusyOperation::AddonScan, false);
    }

private:
    // 100 ms gives about ten batches a second.
    static constexpr auto kHandOverInterval = std::chrono::milliseconds(100);
    struct Step {
        int row;
        std::string relativePath;
        std::optional<std::string> key;  // none: the file could not be read
    };
    // On the window's thread.
    void show(const std::vector<Step>& batch) {
        // Each step replays fileFound and then, when a key was read, fileListed, so the list sees
        // the same order as the scan.
        for (const Step& step : batch) {
            rows_.fileFound(step.row, step.relativePath);
            if (step.key) rows_.fileListed(step.row, *step.key);
        }
        // The views are refreshed only when the batch added something.
        if (!batch.empty()) shell_.catchUp();
    }

    ScanIntoList rows_;
    WindowLogic& window_;
    WindowShell& shell_;
    std::vector<Step> pending_;  // the scan's work alone touches it while the scan runs
    std::chrono::steady_clock::time_point lastHandOver_;
    // Only the lifetime of this allocation matters; its int is never read.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// Packing's rows go into the upload table, and its listing into the upload listing, in busy mode.
class PackInWindow : public PackEvents {
public:
    PackInWindow(FormState& state, WindowLogic& window) : state_(state), window_(window) {}
    void packStarted() override {
        window_.busyCursor(true);
        window_.busyControls(BusyOperation::PackAndCopy, true);
    }
    // `count` is the row below the header row 0. For example, count 3 writes row 3 and sets four
    // rows (0..3), and Edit14 shows 3.
    void archivePacked(int count, const ListRecord& row) override {
        state_.StringGrid3.setCell(0, count, row.AddonName);
        state_.StringGrid3.setCell(1, count, row.CrcKey);
        state_.StringGrid3.setCell(2, count, row.DownloadName);
        state_.StringGrid3.setRowCount(count + 1);
        state_.archives = count;
    }
    // Undoes packStarted in reverse order: buttons and pages first, then the cursor.
    void packEnded() override {
        window_.busyControls(BusyOperation::PackAndCopy, false);
        window_.busyCursor(false);
    }
    void uploadListing(std::vector<std::string> names) override { state_.ListBox1 = std::move(names); }

private:
    FormState& state_;
    WindowLogic& window_;
};

constexpr const char* kPasswordNotRead =
    "A saved password could not be read here (it was saved by another user or on another computer). "
    "The default password is used until you enter the password again.";

}  // namespace

// The work pages held off while an operation or a worker runs, and given back as they were.
class WindowLogic::WorkPagesHeld {
public:
    // Records each page's enabled state before disabling it, and the destructor puts back exactly
    // that. When holds nest, as in runOperation then runBlocking, the inner hold restores
    // "disabled" and the outer one restores the original state.
    explicit WorkPagesHeld(WindowShell& shell) : shell_(shell) {
        for (const char* page : kWorkPages) {
            held_.emplace_back(page, shell_.enabled(page));
            shell_.setEnabled(page, false);
        }
    }
    ~WorkPagesHeld() {
        for (const auto& [page, enabled] : held_) shell_.setEnabled(page, enabled);
    }
    WorkPagesHeld(const WorkPagesHeld&) = delete;
    WorkPagesHeld& operator=(const WorkPagesHeld&) = delete;

private:
    WindowShell& shell_;
    std::vector<std::pair<const char*, bool>> held_;
};

// service_ and session_ are built after settings_, so settings_.path() is ready when the passive
// hosts are set in the body.
WindowLogic::WindowLogic(WindowShell& shell, std::unique_ptr<FolderChooser> chooser, std::string settingsFile,
                         std::string keyFile)
    : shell_(shell), chooser_(std::move(chooser)), settings_(std::move(settingsFile), std::move(keyFile)),
      service_([this](std::string line) { shell_.log(LogPane::Server).append(std::move(line)); }) {
    session_.setPassiveHosts(PassiveHosts(settings_.path()));
}

WindowLogic::~WindowLogic() = default;

// ---- bindings ----

ControlBinding WindowLogic::binding(std::string_view component) {
    // The map is built on each call because it holds pointers into this instance's state_. An
    // unknown name gets an empty binding, with every pointer null and no log, the same as a label
    // or button.
    FormState& s = state_;
    const std::map<std::string_view, ControlBinding> bindings{
        {"edSelected", {.text = &s.edSelected}}, {"Edit2", {.text = &s.Edit2}},   {"Edit3", {.text = &s.Edit3}},
        {"Edit4", {.text = &s.Edit4}},           {"Edit6", {.text = &s.Edit6}},   {"Edit7", {.text = &s.Edit7}},
        {"Edit8", {.text = &s.Edit8}},           {"Edit9", {.text = &s.Edit9}},   {"Edit10", {.text = &s.Edit10}},
        {"Edit11", {.text = &s.Edit11}},         {"Edit12", {.text = &s.Edit12}}, {"Edit13", {.text = &s.Edit13}},
        {"Edit1", {.count = &s.local.listed}},   {"Edit15", {.count = &s.server.read}},
        {"Edit5", {.count = &s.hosting.count}},  {"Edit14", {.count = &s.archives}},
        {"StringGrid1", {.grid = &s.local.table}},
        {"StringGrid2", {.grid = &s.server.table}},
        {"StringGrid3", {.grid = &s.StringGrid3}},
        {"CheckListBox1", {.checks = &s.CheckListBox1}},
        {"CheckListBox2", {.checks = &s.hosting.entries}},
        {"ListBox1", {.strings = &s.ListBox1}},  {"ListBox2", {.strings = &s.ListBox2}},
        {"AbMeter1", {.meter = &s.AbMeter1}},    {"AbMeter2", {.meter = &s.AbMeter2}},
        {"Memo1", {.log = LogPane::Upload}},     {"Memo2", {.log = LogPane::Server}},
        {"Memo3", {.log = LogPane::Client}},
    };
    const auto found = bindings.find(component);
    return found == bindings.end() ? ControlBinding{} : found->second;
}

// The table can be static because member pointers do not depend on the instance. A name without a
// handler is ignored.
void WindowLogic::click(std::string_view button) {
    static const std::map<std::string_view, void (WindowLogic::*)()> kHandlers{
        {"Button1", &WindowLogic::Button1Click},   {"Button2", &WindowLogic::Button2Click},
        {"Button3", &WindowLogic::Button3Click},   {"Button4", &WindowLogic::Button4Click},
        {"Button5", &WindowLogic::Button5Click},   {"Button6", &WindowLogic::Button6Click},
        {"Button7", &WindowLogic::Button7Click},   {"Button8", &WindowLogic::Button8Click},
        {"Button9", &WindowLogic::Button9Click},   {"Button10", &WindowLogic::Button10Click},
        {"Button11", &WindowLogic::Button11Click}, {"Button12", &WindowLogic::Button12Click},
        {"Button13", &WindowLogic::Button13Click}, {"Button14", &WindowLogic::Button14Click},
        {"Button15", &WindowLogic::Button15Click}, {"Button16", &WindowLogic::Button16Click},
        {"Button17", &WindowLogic::Button17Click}, {"Button18", &WindowLogic::Button18Click},
        {"Button19", &WindowLogic::Button19Click}, {"Button20", &WindowLogic::Button20Click},
        {"Button21", &WindowLogic::Button21Click}, {"Button22", &WindowLogic::Button22Click},
    };
    if (const auto handler = kHandlers.find(button); handler != kHandlers.end()) (this->*handler->second)();
}

// The server port field is copied into the settings; a login or password edit is passed on to the
// hosting service.
void WindowLogic::edited(std::string_view field) {
    if (field == "Edit8") Edit8Change();
    if (field == "Edit6" || field == "Edit7") updateLoginCopy();
}

// ---- start-up and close ----

void WindowLogic::start() {
    // Each value goes into its field, then into the current settings; the server port goes
    // through the field's change handler.
    bool passwordLost = false;
    // load reports through passwordLost when a saved password could not be read.
    const CurrentSettings loaded = settings_.load(&passwordLost);
    CurrentSettings& s = state_.settings;
    state_.edSelected = loaded.gameFolder;
    // Each setting is copied back from its field, so the settings hold what the field now shows.
    s.gameFolder = state_.edSelected;
    state_.Edit4 = loaded.uploadFolder;
    s.uploadFolder = state_.Edit4;
    state_.Edit10 = loaded.downloadFolder;
    s.downloadFolder = state_.Edit10;
    state_.Edit11 = loaded.extractFolder;
    s.extractFolder = state_.Edit11;
    state_.Edit2 = loaded.clientAddress;
    s.clientAddress = state_.Edit2;
    state_.Edit12 = loaded.clientLogin;
    s.clientLogin = state_.Edit12;
    state_.Edit13 = loaded.clientPassword;
    s.clientPassword = state_.Edit13;
    state_.Edit3 = loaded.clientPort;
    s.clientPort = state_.Edit3;
    state_.Edit6 = loaded.serverLogin;
    s.serverLogin = state_.Edit6;
    state_.Edit7 = loaded.serverPassword;
    s.serverPassword = state_.Edit7;
    // The server port reaches the settings through the field's change handler, as a user edit
    // would.
    state_.Edit8 = loaded.serverPort;
    Edit8Change();

    // The header cells are the lists' own from their creation.
    if (!state_.settings.uploadFolder.empty()) {
        try {
            // Filled only when an upload folder is set; otherwise ListBox1 keeps what it held.
            state_.ListBox1 = UploadListing(state_.settings.uploadFolder);
        } catch (const std::exception&) {
            // An unreadable upload folder leaves the listing empty at start-up, without a message.
            state_.ListBox1.clear();
        }
    }
    // The views are caught up before the login and upload folder are passed to the hosting
    // service.
    shell_.catchUp();
    updateLoginCopy();
    updateUploadFolderCopy();
    // Told once the window is up, through the usual message box.
    if (passwordLost) shell_.post([this] { present(MessageKind::Info, kPasswordNotRead); });
}

// closing_ makes a nested call return false, and it makes runOperation refuse new operations while
// the sequence runs. The server is stopped both before and after saving. When the save throws, the
// second stop is skipped, the error is shown and false is returned. closing_ is reset so that a
// later close can try again.
bool WindowLogic::FormClose() {
    if (closing_) return false;
    closing_ = true;
    bool closed = false;
    try {
        stopServer();
        settings_.save(state_.settings);
        stopServer();
        closed = true;
    } catch (const std::exception& e) {
        shell_.catchUp();
        showError(e.what());
    }
    shell_.catchUp();
    closing_ = false;
    return closed;
}

bool WindowLogic::closeRequested() {
    if (!FormClose()) return false;
    // A running operation sees the stop through stopping(), and the FTP cancel breaks off a
    // transfer in progress.
    if (running_) {
        // A download in progress is broken off (ABOR, QUIT); its partial stays for the next run.
        session_.ftp().cancel();
        requestStop();
    }
    return true;
}

// ---- the core's front end ----

void WindowLogic::present(MessageKind kind, const std::string& text) {
    // callAndWait blocks this worker until the box is shown, so the references captured by the
    // lambda stay valid.
    if (!shell_.onWindowThread()) {
        // Message boxes belong to the window's thread, which is waiting for this worker.
        shell_.callAndWait([&] { present(kind, text); });
        return;
    }
    shell_.catchUp();
    shell_.present(kind, text);
}

void WindowLogic::showMessage(Notice kind, const std::string& text) {
    present(kind == Notice::Guard ? MessageKind::Guard : MessageKind::Info, text);
}

void WindowLogic::showError(const std::string& text) { present(MessageKind::Error, text); }

// Off the window's thread the work simply runs inline. On it, the work runs while events are
// processed, with the pages held off and workerDepth_ raised. A failure is kept until the pages
// and the depth are restored and the views caught up, and is then rethrown.
void WindowLogic::runBlocking(const std::function<void()>& work) {
    if (!shell_.onWindowThread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    {
        // No input reaches the work pages while the worker may be reading what they edit.
        WorkPagesHeld held(shell_);
        ++workerDepth_;
        try {
            shell_.runWithEvents(work);
        } catch (...) {
            failure = std::current_exception();
        }
        --workerDepth_;
    }
    shell_.catchUp();
    if (failure) std::rethrow_exception(failure);
}

// Repeated calls with the same state do not reach the shell.
void WindowLogic::busyCursor(bool on) {
    if (on == cursorBusy_) return;
    cursorBusy_ = on;
    shell_.setWaitCursor(on);
}

void WindowLogic::setWorkPagesEnabled(bool enabled) {
    for (const char* page : kWorkPages) shell_.setEnabled(page, enabled);
}

// The work pages are switched whatever other operation is busy; busy_ only records which
// operations leaveBusyMode still has to undo.
void WindowLogic::busyControls(BusyOperation operation, bool disabled) {
    for (const auto& [op, buttons] : kBusyButtons) {
        if (op != operation) continue;
        for (const char* button : buttons) {
            if (button) shell_.setEnabled(button, !disabled);
        }
    }
    setWorkPagesEnabled(!disabled);
    if (disabled) {
        busy_.insert(operation);
    } else {
        busy_.erase(operation);
    }
}

void WindowLogic::leaveBusyMode() {
    busyCursor(false);
    while (!busy_.empty()) busyControls(*busy_.begin(), false);
}

// ---- running handlers ----

void WindowLogic::runOperation(HoldOff holdOff, const std::function<void()>& operation) {
    // A click during another operation or during the close sequence does nothing.
    if (running_ || closing_) return;  // an operation never starts inside another one
    running_ = true;
    {
        // Held in an optional so that the pages are restored before running_ is cleared.
        std::optional<WorkPagesHeld> held;
        if (holdOff == HoldOff::WorkPages) held.emplace(shell_);
        try {
            operation();
        } catch (const std::exception& e) {
            leaveBusyMode();
            showError(e.what());
        }
    }
    running_ = false;
    shell_.catchUp();
}

void WindowLogic::updateLoginCopy() { service_.setLogin(state_.Edit6, state_.Edit7); }

void WindowLogic::updateUploadFolderCopy() { service_.setUploadFolder(state_.settings.uploadFolder); }

bool WindowLogic::chooseFolder(std::string& folder) {
    // On cancel, `folder` is left unchanged and a guard message is shown.
    std::string chosen = "/";  // the chooser opens at the file-system root
    if (!chooser_->selectDirectory(chosen)) {
        showMessage(Notice::Guard, "You did not select a folder");
        return false;
    }
    folder = chosen;
    return true;
}

// The first value says whether the download field has text; the folder itself comes from the
// settings.
DownloadPlace WindowLogic::downloadPlace() const { return {!state_.Edit10.empty(), state_.settings.downloadFolder}; }

std::vector<ListRecord> WindowLogic::uploadTableRows() const {
    // One row per archive made, and the upload log holds one line per archive.
    std::vector<ListRecord> rows;
    // The upload log's line count sets the number of rows; row 0 is the header. For example, 3 log
    // lines read rows 1 to 3.
    for (int r = 1; r <= shell_.logLines(LogPane::Upload); ++r)
        rows.push_back({state_.StringGrid3.cell(0, r), state_.StringGrid3.cell(1, r), state_.StringGrid3.cell(2, r)});
    return rows;
}

void WindowLogic::startServer() {
    // The status reads "activated" only when StartServer reports success.
    if (StartServer(!state_.Edit4.empty(), state_.settings.serverPort, service_, shell_.log(LogPane::Server), *this))
        state_.Edit9 = "activated";
}

void WindowLogic::stopServer() {
    StopServer(service_, shell_.log(LogPane::Server));
    // "inactive" is set whatever StopServer did.
    state_.Edit9 = "inactive";
}

// ---- page "FindArma" ----

void WindowLogic::Button1Click() {
    runOperation(HoldOff::None, [this] {
        const std::string chosen = chooser_->browseForFolder("Choose your Arma2 Folder ");
        // On cancel the field shows "Nothing selected", but the settings keep the previous game
        // folder.
        if (chosen.empty()) {
            state_.edSelected = "Nothing selected";
        } else {
            state_.edSelected = chosen;
            state_.settings.gameFolder = state_.edSelected;
        }
    });
}

void WindowLogic::Button2Click() {
    runOperation(HoldOff::None, [this] {
        // Lives only for the scan; its destruction after RunAddonScan drops any batches still
        // posted.
        ScanInWindow rows(state_.local, *this, shell_);
        // The scan's final callback syncs the hosting list with the new local list.
        RunAddonScan(state_.edSelected, rows, *this, [this] { SyncList(state_.local, state_.hosting, *this); });
    });
}

void WindowLogic::Button3Click() {
    runOperation(HoldOff::None, [this] { OpenList(state_.local, *this); });
}

void WindowLogic::Button4Click() {
    runOperation(HoldOff::None, [this] { SaveList(state_.local, *this); });
}

// ---- page "Client Sync Addons" ----

void WindowLogic::Button5Click() {
    // Network handlers hold off the work pages while they run.
    runOperation(HoldOff::WorkPages, [this] {
        ConnectResult connected = ConnectToServer({state_.Edit2, state_.Edit3, state_.Edit12, state_.Edit13}, session_,
                                                  shell_.log(LogPane::Client), *this);
        // The listing is replaced only when the connection succeeded.
        if (connected.outcome) state_.ListBox2 = std::move(connected.listing);
    });
}

void WindowLogic::Button6Click() {
    runOperation(HoldOff::WorkPages, [this] {
        RetrieveServerList(downloadPlace(), session_, {state_.local, state_.server, state_.CheckListBox1},
                           shell_.log(LogPane::Client), *this);
    });
}

void WindowLogic::Button17Click() {
    runOperation(HoldOff::WorkPages, [this] { DisconnectFromServer(session_, shell_.log(LogPane::Client), *this); });
}

void WindowLogic::Button15Click() {
    runOperation(HoldOff::None, [this] {
        // The field follows the settings only when a folder was chosen.
        if (chooseFolder(state_.settings.downloadFolder)) state_.Edit10 = state_.settings.downloadFolder;
    });
}

void WindowLogic::Button16Click() {
    runOperation(HoldOff::None, [this] {
        if (chooseFolder(state_.settings.extractFolder)) state_.Edit11 = state_.settings.extractFolder;
    });
}

void WindowLogic::Button21Click() {
    runOperation(HoldOff::WorkPages, [this] {
        DownloadTheZips(state_.CheckListBox1.items(), downloadPlace(), session_, shell_.log(LogPane::Client), *this);
    });
}

void WindowLogic::Button22Click() {
    runOperation(HoldOff::WorkPages, [this] {
        // Extraction is allowed only when both the download and extract fields have text.
        const ExtractRequest request{state_.CheckListBox1.items(), !state_.Edit10.empty() && !state_.Edit11.empty(),
                                     state_.settings.downloadFolder, state_.settings.extractFolder, &state_.server};
        ExtractTheZips(request, shell_.log(LogPane::Client), &state_.AbMeter2, *this);
    });
}

void WindowLogic::Button7Click() {
    runOperation(HoldOff::WorkPages,
                 [this] { RemoveZipFiles(state_.settings.downloadFolder, shell_.log(LogPane::Client)); });
}

void WindowLogic::Button18Click() {
    runOperation(HoldOff::WorkPages, [this] {
        // The difference is shown once the server list has been read.
        ReadServerList(state_.settings.downloadFolder, state_.server, *this,
                       [this] { ShowDiff(state_.local, state_.server, state_.CheckListBox1, *this); });
    });
}

void WindowLogic::Button20Click() {
    runOperation(HoldOff::WorkPages, [this] { ShowDiff(state_.local, state_.server, state_.CheckListBox1, *this); });
}

// ---- page "Server Host Addons" ----

void WindowLogic::Button8Click() {
    runOperation(HoldOff::None, [this] {
        // On cancel, chooseFolder has already shown its guard message.
        if (!chooseFolder(state_.settings.uploadFolder)) return;
        state_.Edit4 = state_.settings.uploadFolder;
        updateUploadFolderCopy();  // the upload listing is not refreshed here
    });
}

void WindowLogic::Button9Click() {
    runOperation(HoldOff::None, [this] { SyncList(state_.local, state_.hosting, *this); });
}

void WindowLogic::Button11Click() {
    runOperation(HoldOff::None, [this] {
        PackInWindow events(state_, *this);
        // An empty upload field passes an empty upload folder, even when the settings still hold
        // one.
        const PackRequest request{state_.settings.gameFolder,
                                  state_.Edit4.empty() ? std::string() : state_.settings.uploadFolder, state_.local,
                                  state_.hosting.entries.items()};
        PackAndCopy(request, events, shell_.log(LogPane::Upload), &state_.AbMeter1, *this);
    });
}

void WindowLogic::Button10Click() {
    runOperation(HoldOff::None, [this] { ShowFiles(state_.settings.uploadFolder, shell_.log(LogPane::Upload)); });
}

void WindowLogic::Button14Click() {
    runOperation(HoldOff::None, [this] { SaveServerList(state_.settings.uploadFolder, uploadTableRows(), *this); });
}

void WindowLogic::Button12Click() {
    runOperation(HoldOff::None, [this] { startServer(); });
}

void WindowLogic::Button13Click() {
    runOperation(HoldOff::None, [this] { stopServer(); });
}

void WindowLogic::Button19Click() {
    runOperation(HoldOff::None, [this] { shell_.log(LogPane::Server).clear(); });
}

// Keeps the settings' server port in step with the field.
void WindowLogic::Edit8Change() { state_.settings.serverPort = state_.Edit8; }

}  // namespace quorvel
