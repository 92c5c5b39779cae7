#include "app/Unit1.h"
#include "app/layout/WindowLayout.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>

#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "ftp/FtpClient.h"
#include "host/UploadFolder.h"
#include "inventory/AddonScan.h"
#include "inventory/ListFiles.h"

namespace quorvel {

namespace {

// The scan's rows are gathered where the files are reported (off the window's thread) and reach
// the window in batches by queued calls, about ten times a second, so that the table grows by
// ranges and the counter moves at a steady rate whatever the number of files. Busy mode as the
// scan starts and ends, on the window's thread; the last rows are laid in as it ends.
class ScanInWindow : public ScanEvents {
public:
    ScanInWindow(LocalAddonList& list, QtFrontend& ui, std::function<void()> show)
        : rows_(list), ui_(ui), show_(std::move(show)) {}
    void scanStarted() override {
        ui_.busyCursor(true);
        rows_.scanStarted();
        ui_.busyControls(BusyOperation::AddonScan, true);
        lastHandOver_ = std::chrono::steady_clock::now();
    }
    void fileFound(int row, const std::string& relativePath) override {
        pending_.push_back({row, relativePath, std::nullopt});
    }
    void fileListed(int row, const std::string& key) override {
        pending_.back().key = key;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastHandOver_ < kHandOverInterval) return;
        lastHandOver_ = now;
        // Queued behind the batches before; dropped with the receiver should the window go first.
        QMetaObject::invokeMethod(
            &receiver_, [this, batch = std::move(pending_)] { show(batch); }, Qt::QueuedConnection);
        pending_.clear();
    }
    void scanEnded() override {
        show(pending_);
        pending_.clear();
        ui_.busyCursor(false);
        ui_.busyControls(BusyOperation::AddonScan, false);
    }

private:
    static constexpr auto kHandOverInterval = std::chrono::milliseconds(100);
    struct Step {
        int row;
        std::string relativePath;
        std::optional<std::string> key;  // none: the file could not be read
    };
    // On the window's thread.
    void show(const std::vector<Step>& batch) {
        for (const Step& step : batch) {
            rows_.fileFound(step.row, step.relativePath);
            if (step.key) rows_.fileListed(step.row, *step.key);
        }
        if (!batch.empty()) show_();
    }

    ScanIntoList rows_;
    QtFrontend& ui_;
    std::function<void()> show_;
    std::vector<Step> pending_;  // the scan's work alone touches it while the scan runs
    std::chrono::steady_clock::time_point lastHandOver_;
    QObject receiver_;
};

// Packing's rows go into the upload table, and its listing into the upload listing, in busy mode.
class PackInWindow : public PackEvents {
public:
    PackInWindow(FormState& state, QtFrontend& ui) : state_(state), ui_(ui) {}
    void packStarted() override {
        ui_.busyCursor(true);
        ui_.busyControls(BusyOperation::PackAndCopy, true);
    }
    void archivePacked(int count, const ListRecord& row) override {
        state_.StringGrid3.setCell(0, count, row.AddonName);
        state_.StringGrid3.setCell(1, count, row.CrcKey);
        state_.StringGrid3.setCell(2, count, row.DownloadName);
        state_.StringGrid3.setRowCount(count + 1);
        state_.archives = count;
    }
    void packEnded() override {
        ui_.busyControls(BusyOperation::PackAndCopy, false);
        ui_.busyCursor(false);
    }
    void uploadListing(std::vector<std::string> names) override {
        state_.ListBox1 = std::move(names);
    }

private:
    FormState& state_;
    QtFrontend& ui_;
};

constexpr const char* kPasswordNotRead =
    "A saved password could not be read here (it was saved by another user or on another computer). "
    "The default password is used until you enter the password again.";

}  // namespace

TForm1::TForm1(std::string settingsFile, std::string keyFile)
    : settings_(std::move(settingsFile), std::move(keyFile)),
      ui_(std::make_unique<QtFrontend>(*this, [this] { catchUp(); })),
      chooser_(std::make_unique<QtFolderChooser>()),
      service_([this](std::string line) { Memo2->append(std::move(line)); }) {
    session_.setPassiveHosts(PassiveHosts(settings_.path()));
    setObjectName("Form1");
    setAccessibleDescription("TForm1");
    buildPages();
    const layout::Bounds& bounds = layout::MainWindow().bounds;
    setAccessibleName(layout::MainWindow().title);
    setFixedSize(bounds.width, bounds.height);  // a fixed single border: not resizable
    move(bounds.x, bounds.y);
    FormCreate();
}

TForm1::~TForm1() {
    // Hidden while the models its views read still exist: a window still shown at this point is
    // hidden by the base class, after the members are gone, and its tables would ask them again.
    hide();
}

void TForm1::catchUp() {
    for (ViewBinding* view : views_) view->catchUp();
}

// ---- start-up and close ----

void TForm1::FormCreate() {
    pageControl_->setCurrentIndex(0);  // "FindArma"

    // Each value goes into its field, then into the current settings; the server port goes
    // through the field's change handler.
    bool passwordLost = false;
    const CurrentSettings loaded = settings_.load(&passwordLost);
    CurrentSettings& s = state_.settings;
    state_.edSelected = loaded.gameFolder;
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
    state_.Edit8 = loaded.serverPort;
    Edit8Change();

    // The header cells are the lists' own from their creation.
    if (!state_.settings.uploadFolder.empty()) {
        try {
            state_.ListBox1 = UploadListing(state_.settings.uploadFolder);
        } catch (const std::exception&) {
            // An unreadable upload folder leaves the listing empty at start-up, without a message.
            state_.ListBox1.clear();
        }
    }
    catchUp();
    updateLoginCopy();
    updateUploadFolderCopy();
    // Told once the window is up, through the usual message box.
    if (passwordLost)
        QTimer::singleShot(0, this, [this] { ui_->showMessage(Notice::Info, kPasswordNotRead); });
}

bool TForm1::FormClose() {
    if (closing_) return false;
    closing_ = true;
    bool closed = false;
    try {
        stopServer();
        settings_.save(state_.settings);
        stopServer();
        closed = true;
    } catch (const std::exception& e) {
        catchUp();
        ui_->showError(e.what());
    }
    catchUp();
    closing_ = false;
    return closed;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        if (running_) {
            // A download in progress is broken off (ABOR, QUIT); its partial stays for the next run.
            session_.ftp().cancel();
            ui_->requestStop();
        }
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- running handlers ----

void TForm1::runOperation(HoldOff holdOff, const std::function<void()>& operation) {
    if (running_ || closing_) return;  // an operation never starts inside another one
    running_ = true;
    std::vector<std::pair<QWidget*, bool>> held;
    if (holdOff == HoldOff::WorkPages) {
        for (int i = 0; i < 3; ++i) {
            QWidget* page = pageControl_->widget(i);
            held.emplace_back(page, page->isEnabled());
            page->setEnabled(false);
        }
    }
    try {
        operation();
    } catch (const std::exception& e) {
        ui_->leaveBusyMode();
        ui_->showError(e.what());
    }
    for (auto& [page, enabled] : held) page->setEnabled(enabled);
    running_ = false;
    catchUp();
}

void TForm1::updateLoginCopy() { service_.setLogin(state_.Edit6, state_.Edit7); }

void TForm1::updateUploadFolderCopy() { service_.setUploadFolder(state_.settings.uploadFolder); }

bool TForm1::chooseFolder(std::string& folder) {
    std::string chosen = "/";  // the chooser opens at the file-system root
    if (!chooser_->selectDirectory(this, chosen)) {
        ui_->showMessage(Notice::Guard, "You did not select a folder");
        return false;
    }
    folder = chosen;
    return true;
}

DownloadPlace TForm1::downloadPlace() const { return {!state_.Edit10.empty(), state_.settings.downloadFolder}; }

std::vector<ListRecord> TForm1::uploadTableRows() const {
    // One row per archive made, and the upload log holds one line per archive.
    std::vector<ListRecord> rows;
    for (int r = 1; r <= Memo1->lineCount(); ++r)
        rows.push_back({state_.StringGrid3.cell(0, r), state_.StringGrid3.cell(1, r), state_.StringGrid3.cell(2, r)});
    return rows;
}

void TForm1::startServer() {
    if (StartServer(!state_.Edit4.empty(), state_.settings.serverPort, service_, *Memo2, *ui_)) state_.Edit9 = "activated";
}

void TForm1::stopServer() {
    StopServer(service_, *Memo2);
    state_.Edit9 = "inactive";
}

// ---- page "FindArma" ----

void TForm1::Button1Click() {
    runOperation(HoldOff::None, [this] {
        const std::string chosen = chooser_->browseForFolder(this, "Choose your Arma2 Folder ");
        if (chosen.empty()) {
            state_.edSelected = "Nothing selected";
        } else {
            state_.edSelected = chosen;
            state_.settings.gameFolder = state_.edSelected;
        }
    });
}

void TForm1::Button2Click() {
    runOperation(HoldOff::None, [this] {
        ScanInWindow rows(state_.local, *ui_, [this] { catchUp(); });
        RunAddonScan(state_.edSelected, rows, *ui_, [this] { SyncList(state_.local, state_.hosting, *ui_); });
    });
}

void TForm1::Button3Click() {
    runOperation(HoldOff::None, [this] { OpenList(state_.local, *ui_); });
}

void TForm1::Button4Click() {
    runOperation(HoldOff::None, [this] { SaveList(state_.local, *ui_); });
}

// ---- page "Client Sync Addons" ----

void TForm1::Button5Click() {
    runOperation(HoldOff::WorkPages, [this] {
        ConnectResult connected = ConnectToServer({state_.Edit2, state_.Edit3, state_.Edit12, state_.Edit13}, session_, *Memo3, *ui_);
        if (connected.outcome) state_.ListBox2 = std::move(connected.listing);
    });
}

void TForm1::Button6Click() {
    runOperation(HoldOff::WorkPages, [this] {
        RetrieveServerList(downloadPlace(), session_, {state_.local, state_.server, state_.CheckListBox1}, *Memo3, *ui_);
    });
}

void TForm1::Button17Click() {
    runOperation(HoldOff::WorkPages, [this] { DisconnectFromServer(session_, *Memo3, *ui_); });
}

void TForm1::Button15Click() {
    runOperation(HoldOff::None, [this] {
        if (chooseFolder(state_.settings.downloadFolder)) state_.Edit10 = state_.settings.downloadFolder;
    });
}

void TForm1::Button16Click() {
    runOperation(HoldOff::None, [this] {
        if (chooseFolder(state_.settings.extractFolder)) state_.Edit11 = state_.settings.extractFolder;
    });
}

void TForm1::Button21Click() {
    runOperation(HoldOff::WorkPages, [this] {
        DownloadTheZips(state_.CheckListBox1.items(), downloadPlace(), session_, *Memo3, *ui_);
    });
}

void TForm1::Button22Click() {
    runOperation(HoldOff::WorkPages, [this] {
        const ExtractRequest request{state_.CheckListBox1.items(), !state_.Edit10.empty() && !state_.Edit11.empty(),
                                     state_.settings.downloadFolder, state_.settings.extractFolder, &state_.server};
        ExtractTheZips(request, *Memo3, &state_.AbMeter2, *ui_);
    });
}

void TForm1::Button7Click() {
    runOperation(HoldOff::WorkPages, [this] { RemoveZipFiles(state_.settings.downloadFolder, *Memo3); });
}

void TForm1::Button18Click() {
    runOperation(HoldOff::WorkPages, [this] {
        ReadServerList(state_.settings.downloadFolder, state_.server, *ui_,
                       [this] { ShowDiff(state_.local, state_.server, state_.CheckListBox1, *ui_); });
    });
}

void TForm1::Button20Click() {
    runOperation(HoldOff::WorkPages, [this] { ShowDiff(state_.local, state_.server, state_.CheckListBox1, *ui_); });
}

// ---- page "Server Host Addons" ----

void TForm1::Button8Click() {
    runOperation(HoldOff::None, [this] {
        if (!chooseFolder(state_.settings.uploadFolder)) return;
        state_.Edit4 = state_.settings.uploadFolder;
        updateUploadFolderCopy();  // the upload listing is not refreshed here
    });
}

void TForm1::Button9Click() {
    runOperation(HoldOff::None, [this] { SyncList(state_.local, state_.hosting, *ui_); });
}

void TForm1::Button11Click() {
    runOperation(HoldOff::None, [this] {
        PackInWindow events(state_, *ui_);
        const PackRequest request{state_.settings.gameFolder, state_.Edit4.empty() ? std::string() : state_.settings.uploadFolder,
                                  state_.local, state_.hosting.entries.items()};
        PackAndCopy(request, events, *Memo1, &state_.AbMeter1, *ui_);
    });
}

void TForm1::Button10Click() {
    runOperation(HoldOff::None, [this] { ShowFiles(state_.settings.uploadFolder, *Memo1); });
}

void TForm1::Button14Click() {
    runOperation(HoldOff::None, [this] { SaveServerList(state_.settings.uploadFolder, uploadTableRows(), *ui_); });
}

void TForm1::Button12Click() {
    runOperation(HoldOff::None, [this] { startServer(); });
}

void TForm1::Button13Click() {
    runOperation(HoldOff::None, [this] { stopServer(); });
}

void TForm1::Button19Click() {
    runOperation(HoldOff::None, [this] { Memo2->clear(); });
}

void TForm1::Edit8Change() { state_.settings.serverPort = state_.Edit8; }

}  // namespace quorvel
