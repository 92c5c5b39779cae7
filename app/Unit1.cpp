#include "app/Unit1.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <exception>

#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "host/UploadFolder.h"
#include "inventory/AddonScan.h"
#include "inventory/ListFiles.h"

namespace quorvel {

namespace {
// Views catch up this often besides the catching up that every pump does.
constexpr int kPollMilliseconds = 50;
constexpr const char* kPasswordNotRead =
    "A saved password could not be read here (it was saved by another user or on another computer). "
    "The default password is used until you enter the password again.";
}  // namespace

TForm1::TForm1(std::string settingsFile, std::string keyFile)
    : settings_(std::move(settingsFile), std::move(keyFile)),
      ui_(std::make_unique<QtFrontend>(*this, [this](bool liveOnly) { catchUp(liveOnly); })),
      chooser_(std::make_unique<QtFolderChooser>()),
      service_([this](std::string line) { ws_.Memo2.append(std::move(line)); }) {
    setObjectName("Form1");
    setAccessibleName("Quorvel V1.");
    setAccessibleDescription("TForm1");
    buildPages();
    setFixedSize(829, 554);  // a fixed single border: not resizable
    move(151, 111);
    FormCreate();

    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] { catchUp(ui_->workerRunning()); });
    poll_->start(kPollMilliseconds);
}

TForm1::~TForm1() = default;

void TForm1::catchUp(bool liveOnly) {
    for (ViewBinding* view : liveViews_) view->catchUp();
    if (liveOnly) return;
    for (ViewBinding* view : views_) view->catchUp();
}

// ---- start-up and close ----

void TForm1::FormCreate() {
    pageControl_->setCurrentIndex(0);  // "FindArma"

    // Each value goes into its field, then into the current settings; the server port goes
    // through the field's change handler.
    bool passwordLost = false;
    const CurrentSettings loaded = settings_.load(&passwordLost);
    CurrentSettings& s = ws_.settings;
    ws_.edSelected = loaded.gameFolder;
    s.gameFolder = ws_.edSelected;
    ws_.Edit4 = loaded.uploadFolder;
    s.uploadFolder = ws_.Edit4;
    ws_.Edit10 = loaded.downloadFolder;
    s.downloadFolder = ws_.Edit10;
    ws_.Edit11 = loaded.extractFolder;
    s.extractFolder = ws_.Edit11;
    ws_.Edit2 = loaded.clientAddress;
    s.clientAddress = ws_.Edit2;
    ws_.Edit12 = loaded.clientLogin;
    s.clientLogin = ws_.Edit12;
    ws_.Edit13 = loaded.clientPassword;
    s.clientPassword = ws_.Edit13;
    ws_.Edit3 = loaded.clientPort;
    s.clientPort = ws_.Edit3;
    ws_.Edit6 = loaded.serverLogin;
    s.serverLogin = ws_.Edit6;
    ws_.Edit7 = loaded.serverPassword;
    s.serverPassword = ws_.Edit7;
    ws_.Edit8 = loaded.serverPort;
    Edit8Change();

    // The header cells are the workspace's from its creation.
    if (!ws_.settings.uploadFolder.empty()) {
        try {
            RefreshUploadListing(ws_);
        } catch (const std::exception&) {
            // An unreadable upload folder leaves the listing empty at start-up, without a message.
            ws_.ListBox1.clear();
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
        StopServer(ws_, service_);
        settings_.save(ws_.settings);
        StopServer(ws_, service_);
        closed = true;
    } catch (const std::exception& e) {
        catchUp(ui_->workerRunning());
        ui_->showError(e.what());
    }
    catchUp(ui_->workerRunning());
    closing_ = false;
    return closed;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        if (running_) ui_->requestStop();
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

void TForm1::updateLoginCopy() { service_.setLogin(ws_.Edit6, ws_.Edit7); }

void TForm1::updateUploadFolderCopy() { service_.setUploadFolder(ws_.settings.uploadFolder); }

bool TForm1::chooseFolder(std::string& folder) {
    std::string chosen = "/";  // the chooser opens at the file-system root
    if (!chooser_->selectDirectory(this, chosen)) {
        ui_->showMessage(Notice::Guard, "You did not select a folder");
        return false;
    }
    folder = chosen;
    return true;
}

// ---- page "FindArma" ----

void TForm1::Button1Click() {
    runOperation(HoldOff::None, [this] {
        const std::string chosen = chooser_->browseForFolder(this, "Choose your Arma2 Folder ");
        if (chosen.empty()) {
            ws_.edSelected = "Nothing selected";
        } else {
            ws_.edSelected = chosen;
            ws_.settings.gameFolder = ws_.edSelected;
        }
    });
}

void TForm1::Button2Click() {
    runOperation(HoldOff::None, [this] { RunAddonScan(ws_, *ui_, [this] { SyncList(ws_, *ui_); }); });
}

void TForm1::Button3Click() {
    runOperation(HoldOff::None, [this] { OpenList(ws_, *ui_); });
}

void TForm1::Button4Click() {
    runOperation(HoldOff::None, [this] { SaveList(ws_, *ui_); });
}

// ---- page "Client Sync Addons" ----

void TForm1::Button5Click() {
    runOperation(HoldOff::WorkPages, [this] { ConnectToServer(ws_, *ui_, session_); });
}

void TForm1::Button6Click() {
    runOperation(HoldOff::WorkPages, [this] { RetrieveServerList(ws_, *ui_, session_); });
}

void TForm1::Button17Click() {
    runOperation(HoldOff::WorkPages, [this] { DisconnectFromServer(ws_, *ui_, session_); });
}

void TForm1::Button15Click() {
    runOperation(HoldOff::None, [this] {
        if (chooseFolder(ws_.settings.downloadFolder)) ws_.Edit10 = ws_.settings.downloadFolder;
    });
}

void TForm1::Button16Click() {
    runOperation(HoldOff::None, [this] {
        if (chooseFolder(ws_.settings.extractFolder)) ws_.Edit11 = ws_.settings.extractFolder;
    });
}

void TForm1::Button21Click() {
    runOperation(HoldOff::WorkPages, [this] { DownloadTheZips(ws_, *ui_, session_); });
}

void TForm1::Button22Click() {
    runOperation(HoldOff::WorkPages, [this] { ExtractTheZips(ws_, *ui_); });
}

void TForm1::Button7Click() {
    runOperation(HoldOff::WorkPages, [this] { RemoveZipFiles(ws_); });
}

void TForm1::Button18Click() {
    runOperation(HoldOff::WorkPages, [this] { PutListToStringGrid(ws_, *ui_, [this] { ShowDiff(ws_, *ui_); }); });
}

void TForm1::Button20Click() {
    runOperation(HoldOff::WorkPages, [this] { ShowDiff(ws_, *ui_); });
}

// ---- page "Server Host Addons" ----

void TForm1::Button8Click() {
    runOperation(HoldOff::None, [this] {
        if (!chooseFolder(ws_.settings.uploadFolder)) return;
        ws_.Edit4 = ws_.settings.uploadFolder;
        updateUploadFolderCopy();  // the upload listing is not refreshed here
    });
}

void TForm1::Button9Click() {
    runOperation(HoldOff::None, [this] { SyncList(ws_, *ui_); });
}

void TForm1::Button11Click() {
    runOperation(HoldOff::None, [this] { PackAndCopy(ws_, *ui_); });
}

void TForm1::Button10Click() {
    runOperation(HoldOff::None, [this] { ShowFiles(ws_); });
}

void TForm1::Button14Click() {
    runOperation(HoldOff::None, [this] { SaveServerList(ws_, *ui_); });
}

void TForm1::Button12Click() {
    runOperation(HoldOff::None, [this] { StartServer(ws_, *ui_, service_); });
}

void TForm1::Button13Click() {
    runOperation(HoldOff::None, [this] { StopServer(ws_, service_); });
}

void TForm1::Button19Click() {
    runOperation(HoldOff::None, [this] { ClearServerLog(ws_); });
}

void TForm1::Edit8Change() { ServerPortChanged(ws_); }

}  // namespace quorvel
