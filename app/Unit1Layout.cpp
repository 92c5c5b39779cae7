// The window's controls: their names, bounds inside their pages, captions and start texts.
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <map>
#include <string_view>

#include "app/Unit1.h"

namespace quorvel {

namespace {

struct LabelSpec {
    const char* name;
    int x, y;
    const char* caption;
};

struct ButtonSpec {
    const char* name;
    QRect bounds;  // empty for a hidden button
    const char* caption;
};

struct FieldSpec {
    const char* name;
    QRect bounds;
    std::string FormState::*text;  // null for a count field
    const char* label;  // the label beside it, whose caption is the field's accessible name
    bool masked;
    const int& (*count)(const FormState&) = nullptr;  // the count a count field shows
};

const int& LocalCount(const FormState& s) { return s.local.listed; }
const int& ServerCount(const FormState& s) { return s.server.read; }
const int& HostingCount(const FormState& s) { return s.hosting.count; }
const int& ArchiveCount(const FormState& s) { return s.archives; }

const std::array<LabelSpec, 7> kFindArmaLabels{{
    {"Label17", 224, 16, "First select where your arma game is installed, where the \"arma2.exe\" lives :)"},
    {"Label18", 272, 40, "Then Click the \"find all .pbo, .bisign, .bikey files\" button"},
    {"Label19", 232, 64, "And save your list, You can now Sync with a server or be a server yourself"},
    {"Label29", 256, 88, "Be adviced, the process of retrieving the files can take some time !!"},
    {"Label1", 24, 120, "Please Specify your Arma2 directory :"},
    {"Label28", 24, 176, "All found files on your system:"},
    {"Label2", 720, 176, "Files Found"},
}};

const std::array<LabelSpec, 9> kClientLabels{{
    {"Label3", 8, 16, "Server Adress :"},
    {"Label26", 8, 40, "Login Name :"},
    {"Label27", 8, 64, "Login Password :"},
    {"Label4", 8, 88, "Server Port :"},
    {"Label12", 232, 8, "Select or create a Download folder :"},
    {"Label25", 240, 40, "Select or create an extract folder :"},
    {"Label8", 408, 64, "Figure out to save to game directory or to alternative location"},
    {"Label6", 8, 224, "Server Addon List"},
    {"Label7", 408, 224, "Addon Mismatch List"},
}};

const std::array<LabelSpec, 16> kHostLabels{{
    {"Label10", 8, 8, "On this page you can set up a Simple Addon server"},
    {"Label9", 8, 40, "Pick or create an upload directory :"},
    {"Label30", 144, 80, "Files in List"},
    {"Label34", 112, 320, "( This will clean-out the upload folder first !! )"},
    {"Label21", 8, 352, "Files processed :"},
    {"Label20", 480, 0, "First select a folder from where you like to upload your addons"},
    {"Label22", 480, 16, "If there is NO list in the left window, click \"Sync List\" button"},
    {"Label23", 480, 32, "Then click the \"Pack and Copy\" button, only have to be done"},
    {"Label24", 480, 48, "At first use OR when you have new or updated addons."},
    {"Label11", 480, 64, "Then you can start your server."},
    {"Label31", 432, 88, "Files now in Upload folder:"},
    {"Label14", 456, 272, "Server Login :"},
    {"Label13", 456, 296, "Server Password :"},
    {"Label15", 456, 320, "Server port :"},
    {"Label16", 456, 344, "Server Status :"},
    {"Label32", 432, 376, "Server Log File"},
}};

const std::array<FieldSpec, 2> kFindArmaFields{{
    {"edSelected", {208, 112, 369, 21}, &FormState::edSelected, "Label1", false},
    {"Edit1", {656, 168, 57, 21}, nullptr, "Label2", false, LocalCount},
}};

const std::array<FieldSpec, 7> kClientFields{{
    {"Edit2", {96, 8, 113, 21}, &FormState::Edit2, "Label3", false},
    {"Edit12", {96, 32, 113, 21}, &FormState::Edit12, "Label26", false},
    {"Edit13", {96, 56, 113, 21}, &FormState::Edit13, "Label27", true},
    {"Edit3", {96, 80, 49, 21}, &FormState::Edit3, "Label4", false},
    {"Edit10", {408, 8, 273, 21}, &FormState::Edit10, "Label12", false},
    {"Edit11", {408, 40, 273, 21}, &FormState::Edit11, "Label25", false},
    {"Edit15", {96, 216, 57, 21}, nullptr, "Label6", false, ServerCount},
}};

const std::array<FieldSpec, 7> kHostFields{{
    {"Edit4", {184, 32, 201, 21}, &FormState::Edit4, "Label9", false},
    {"Edit5", {88, 72, 49, 21}, nullptr, "Label30", false, HostingCount},
    {"Edit14", {96, 344, 49, 21}, nullptr, "Label21", false, ArchiveCount},
    {"Edit6", {544, 264, 89, 21}, &FormState::Edit6, "Label14", false},
    {"Edit7", {544, 288, 89, 21}, &FormState::Edit7, "Label13", true},
    {"Edit8", {544, 312, 57, 21}, &FormState::Edit8, "Label15", false},
    {"Edit9", {544, 336, 57, 21}, &FormState::Edit9, "Label16", false},
}};

const std::array<ButtonSpec, 4> kFindArmaButtons{{
    {"Button1", {592, 112, 75, 25}, "Browse"},
    {"Button2", {200, 152, 193, 25}, "Find all .Pbo, .BiSign and .BiKey files "},
    {"Button4", {408, 152, 75, 25}, "Save List"},
    {"Button3", {496, 152, 75, 25}, "Open List"},
}};

const std::array<ButtonSpec, 10> kClientButtons{{
    {"Button5", {8, 112, 105, 25}, "Connect To Server"},
    {"Button6", {8, 144, 105, 25}, "Retrieve Server List"},
    {"Button17", {8, 176, 105, 25}, "dissconnect"},
    {"Button15", {704, 8, 75, 25}, "Browse"},
    {"Button16", {704, 40, 75, 25}, "Browse"},
    {"Button21", {408, 184, 105, 25}, "Download the Zip's"},
    {"Button22", {528, 184, 105, 25}, "Extract the Zip's"},
    {"Button7", {648, 184, 105, 25}, "Remove ZipFiles"},
    {"Button18", {}, "Put List to stringgrid"},
    {"Button20", {}, "Show Diff"},
}};

const std::array<ButtonSpec, 8> kHostButtons{{
    {"Button8", {392, 32, 57, 25}, "Browse"},
    {"Button9", {8, 72, 75, 25}, "Sync List"},
    {"Button11", {8, 312, 89, 25}, "Pack And Copy"},
    {"Button12", {656, 264, 75, 25}, "Start Server"},
    {"Button13", {656, 304, 75, 25}, "Stop Server"},
    {"Button19", {672, 360, 75, 25}, "Clear Log"},
    {"Button10", {}, "ShowFiles"},
    {"Button14", {}, "Save Server list"},
}};

const char* const kVersionNotes =
    "Version 1.\n"
    "\n"
    "Be aware that errors may still happen while you use this program.\n"
    "\n"
    "Planned for later versions:\n"
    "- a start icon on the desktop for downloaded addons,\n"
    "- a tree view of the files and folders,\n"
    "- better options to clean out the folders.\n"
    "\n"
    "This is a test version.";

// Names a control for people and for automation: the accessible description is always the
// component name; the accessible name is the caption of the label beside it, or the name.
void Name(QWidget* w, const char* name, const QString& accessibleName = {}) {
    w->setObjectName(name);
    w->setAccessibleDescription(name);
    w->setAccessibleName(accessibleName.isEmpty() ? QString(name) : accessibleName);
}

void Place(QWidget* w, const char* name, QRect bounds, const QString& accessibleName = {}) {
    Name(w, name, accessibleName);
    if (bounds.isEmpty()) {
        w->hide();  // present, never shown
    } else {
        w->setGeometry(bounds);
    }
}

template <std::size_t N>
void AddLabels(QWidget* page, const std::array<LabelSpec, N>& labels) {
    for (const auto& [name, x, y, caption] : labels) {
        auto* label = new QLabel(caption, page);
        Name(label, name, caption);
        label->move(x, y);
        label->adjustSize();
    }
}

QString LabelCaption(QWidget* page, const char* labelName) {
    auto* label = labelName ? page->findChild<QLabel*>(labelName) : nullptr;
    return label ? label->text() : QString();
}

}  // namespace

void TForm1::buildPages() {
    setWindowTitle("Quorvel V1.");
    // 8-point MS Sans Serif is 11 pixels high; narrow look-alikes keep the captions within
    // their bounds where it is missing.
    // The first family actually installed: font matching would otherwise substitute a wide
    // default for a missing first choice.
    QFont font;
    for (const char* family : {"MS Sans Serif", "Liberation Sans", "Arial", "Nimbus Sans"}) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    pageControl_ = new QTabWidget(this);
    Name(pageControl_, "PageControl1");
    pageControl_->setGeometry(8, 24, 809, 521);
    const std::array<std::pair<const char*, const char*>, 4> pageNames{{
        {"TabSheet1", "FindArma"},
        {"TabSheet2", "Client Sync Addons"},
        {"TabSheet3", "Server Host Addons"},
        {"TabSheet4", "Version"},
    }};
    std::array<QWidget*, 4> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = new QWidget;
        Name(pages[i], pageNames[i].first, pageNames[i].second);
        pageControl_->addTab(pages[i], pageNames[i].second);
    }
    QWidget* const findArma = pages[0];
    QWidget* const client = pages[1];
    QWidget* const host = pages[2];

    AddLabels(findArma, kFindArmaLabels);
    AddLabels(client, kClientLabels);
    AddLabels(host, kHostLabels);
    if (auto* warning = host->findChild<QLabel*>("Label34")) {
        QFont bold = warning->font();
        bold.setBold(true);
        warning->setFont(bold);
        warning->setStyleSheet("color: red;");
        warning->adjustSize();
    }

    auto addFields = [&](QWidget* page, const auto& fields) {
        for (const auto& [name, bounds, text, labelName, masked, count] : fields) {
            QLineEdit* field = nullptr;
            if (count) {
                auto* counter = new CountEdit(count(state_), page);
                views_.push_back(counter);
                field = counter;
            } else {
                std::function<void()> changed;
                if (std::string_view(name) == "Edit8") changed = [this] { Edit8Change(); };
                if (std::string_view(name) == "Edit6" || std::string_view(name) == "Edit7") changed = [this] { updateLoginCopy(); };
                auto* edit = new FieldEdit(state_.*text, page, std::move(changed));
                views_.push_back(edit);
                field = edit;
            }
            Place(field, name, bounds, LabelCaption(page, labelName));
            if (masked) field->setEchoMode(QLineEdit::Password);
            if (auto* label = page->findChild<QLabel*>(labelName)) label->setBuddy(field);
        }
    };
    addFields(findArma, kFindArmaFields);
    addFields(client, kClientFields);
    addFields(host, kHostFields);

    const std::map<std::string_view, void (TForm1::*)()> handlers{
        {"Button1", &TForm1::Button1Click},   {"Button2", &TForm1::Button2Click},
        {"Button3", &TForm1::Button3Click},   {"Button4", &TForm1::Button4Click},
        {"Button5", &TForm1::Button5Click},   {"Button6", &TForm1::Button6Click},
        {"Button7", &TForm1::Button7Click},   {"Button8", &TForm1::Button8Click},
        {"Button9", &TForm1::Button9Click},   {"Button10", &TForm1::Button10Click},
        {"Button11", &TForm1::Button11Click}, {"Button12", &TForm1::Button12Click},
        {"Button13", &TForm1::Button13Click}, {"Button14", &TForm1::Button14Click},
        {"Button15", &TForm1::Button15Click}, {"Button16", &TForm1::Button16Click},
        {"Button17", &TForm1::Button17Click}, {"Button18", &TForm1::Button18Click},
        {"Button19", &TForm1::Button19Click}, {"Button20", &TForm1::Button20Click},
        {"Button21", &TForm1::Button21Click}, {"Button22", &TForm1::Button22Click},
    };
    auto addButtons = [&](QWidget* page, const auto& buttons) {
        for (const auto& [name, bounds, caption] : buttons) {
            auto* button = new QPushButton(caption, page);
            Place(button, name, bounds, caption);
            connect(button, &QPushButton::clicked, this, handlers.at(name));
        }
    };
    addButtons(findArma, kFindArmaButtons);
    addButtons(client, kClientButtons);
    addButtons(host, kHostButtons);

    // Page "FindArma"
    auto* grid1 = new GridView(state_.local.table, {462, 283}, findArma);
    Place(grid1, "StringGrid1", {24, 192, 753, 281}, LabelCaption(findArma, "Label28"));
    grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    views_.push_back(grid1);

    // Page "Client Sync Addons"
    auto* memo3 = Memo3 = new LogView(client);
    Place(memo3, "Memo3", {128, 112, 257, 89});
    memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* grid2 = new GridView(state_.server.table, {218, 150, 220}, client);
    Place(grid2, "StringGrid2", {8, 240, 385, 241}, LabelCaption(client, "Label6"));
    auto* meter2 = new MeterView(state_.AbMeter2, client);
    Place(meter2, "AbMeter2", {528, 217, 249, 15});
    auto* mismatch = new CheckListView(state_.CheckListBox1, client);
    Place(mismatch, "CheckListBox1", {408, 240, 369, 241}, LabelCaption(client, "Label7"));
    auto* listBox2 = new StringListView(state_.ListBox2, client);
    Place(listBox2, "ListBox2", {});
    views_.insert(views_.end(), {grid2, mismatch, listBox2});
    views_.push_back(meter2);

    // Page "Server Host Addons"
    auto* hosting = new CheckListView(state_.hosting.entries, host);
    Place(hosting, "CheckListBox2", {8, 104, 377, 201});
    auto* memo1 = Memo1 = new LogView(host);
    Place(memo1, "Memo1", {8, 368, 377, 97});
    memo1->setReadOnly(true);
    memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* meter1 = new MeterView(state_.AbMeter1, host);
    Place(meter1, "AbMeter1", {8, 472, 377, 16});
    auto* listBox1 = new StringListView(state_.ListBox1, host);
    Place(listBox1, "ListBox1", {432, 104, 321, 153}, LabelCaption(host, "Label31"));
    auto* memo2 = Memo2 = new LogView(host);
    Place(memo2, "Memo2", {432, 392, 321, 94}, LabelCaption(host, "Label32"));
    memo2->setReadOnly(true);
    memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* grid3 = new GridView(state_.StringGrid3, {211, 151, 209}, host);
    Place(grid3, "StringGrid3", {});
    views_.insert(views_.end(), {hosting, listBox1, grid3});
    views_.push_back(meter1);

    // Page "Version": editable, never saved.
    auto* memo4 = new QPlainTextEdit(kVersionNotes, pages[3]);
    Place(memo4, "Memo4", {16, 16, 393, 281});
    memo4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace quorvel
