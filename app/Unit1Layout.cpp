// The window's controls, made from the layout table and bound by name to the window's values
// and handlers.
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <map>
#include <string_view>

#include "app/Unit1.h"
#include "app/layout/WindowLayout.h"

namespace quorvel {

namespace {

// Copies layout bounds into a QRect field for field; zero width and height, as labels carry, give
// an empty rectangle.
QRect ToRect(const layout::Bounds& b) { return {b.x, b.y, b.width, b.height}; }

// Names a control for people and for automation: the accessible description is always the
// component name; the accessible name is its caption or the caption of the label beside it.
void Name(QWidget* w, const char* name, std::string_view accessibleName) {
    // The object name is what page->findChild looks up when an edit attaches its buddy label, so
    // labels must be named before the edits that refer to them are made.
    w->setObjectName(name);
    w->setAccessibleDescription(name);
    // Built from data and size rather than a terminating null, because a string_view need not end
    // in one.
    w->setAccessibleName(QString::fromUtf8(accessibleName.data(), static_cast<qsizetype>(accessibleName.size())));
}

// Hidden controls keep Qt's default geometry and are only hidden; either way they are named, so
// they can still be found by name and read by automation.
void Place(QWidget* w, const layout::Control& control) {
    Name(w, control.name, layout::AccessibleName(control));
    if (control.bounds.hidden()) {
        w->hide();  // present, never shown
    } else {
        w->setGeometry(ToRect(control.bounds));
    }
}

// Each flag only replaces Qt's as-needed default. The Never checks run after the Always checks, so
// a direction given both flags ends up with no scroll bar.
void ApplyScrollBars(QAbstractScrollArea* area, unsigned look) {
    using layout::Look;
    if (look & Look::VScrollAlways) area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (look & Look::HScrollAlways) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (look & Look::VScrollNever) area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (look & Look::HScrollNever) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The first zero ends the list: {462, 283} padded with zeros yields two widths, and a control with
// no widths yields an empty vector.
std::vector<int> Columns(const layout::Control& control) {
    std::vector<int> widths;
    for (int w : control.columns) {
        if (w == 0) break;
        widths.push_back(w);
    }
    return widths;
}

// Each returns a reference into the workspace state, not a copy, so the count edit is handed the
// state's own field.
const int& LocalCount(const FormState& s) { return s.local.listed; }
const int& ServerCount(const FormState& s) { return s.server.read; }
const int& HostingCount(const FormState& s) { return s.hosting.count; }
const int& ArchiveCount(const FormState& s) { return s.archives; }

}  // namespace

// Every lookup below uses map::at, so a table control whose name has no entry in the map for its
// kind throws std::out_of_range while the window is being built. Creation follows the table's
// order.
void TForm1::buildPages() {
    const layout::Window& window = layout::MainWindow();
    setWindowTitle(window.title);
    // The first family actually installed: font matching would otherwise substitute a wide
    // default for a missing first choice.
    QFont font;
    for (const char* family : window.fontFamilies) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    // The style hint guides Qt's substitute when none of the listed families is installed and the
    // family is left at its default.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(window.fontPixels);
    setFont(font);

    // The tab control, the pages and every control have this window as an ancestor, so Qt deletes
    // them with it; views_ and Memo1..Memo3 only point at them.
    pageControl_ = new QTabWidget(this);
    Name(pageControl_, window.pagesName, window.pagesName);
    pageControl_->setGeometry(ToRect(window.pages));
    // Keyed by page so each control finds its parent sheet; pages.at throws for a page that has no
    // sheet.
    std::map<layout::Page, QWidget*> pages;
    for (const layout::Sheet& sheet : layout::Pages()) {
        auto* page = new QWidget;
        Name(page, sheet.name, sheet.caption);
        pageControl_->addTab(page, sheet.caption);
        pages[sheet.page] = page;
    }

    // What each named control shows and runs.
    const std::map<std::string_view, std::string FormState::*> texts{
        {"edSelected", &FormState::edSelected}, {"Edit2", &FormState::Edit2}, {"Edit3", &FormState::Edit3},
        {"Edit4", &FormState::Edit4},           {"Edit6", &FormState::Edit6}, {"Edit7", &FormState::Edit7},
        {"Edit8", &FormState::Edit8},           {"Edit9", &FormState::Edit9}, {"Edit10", &FormState::Edit10},
        {"Edit11", &FormState::Edit11},         {"Edit12", &FormState::Edit12}, {"Edit13", &FormState::Edit13},
    };
    const std::map<std::string_view, const int& (*)(const FormState&)> counts{
        {"Edit1", LocalCount}, {"Edit15", ServerCount}, {"Edit5", HostingCount}, {"Edit14", ArchiveCount},
    };
    // Only these three edits get a change callback; Edit6 and Edit7 both refresh the login copy,
    // and every other edit gets an empty function.
    const std::map<std::string_view, std::function<void()>> fieldChanged{
        {"Edit8", [this] { Edit8Change(); }},
        {"Edit6", [this] { updateLoginCopy(); }},
        {"Edit7", [this] { updateLoginCopy(); }},
    };
    // Each Button in the table needs an entry here, including the hidden Button10, Button14,
    // Button18 and Button20.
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
    const std::map<std::string_view, const Grid*> grids{
        {"StringGrid1", &state_.local.table}, {"StringGrid2", &state_.server.table}, {"StringGrid3", &state_.StringGrid3},
    };
    const std::map<std::string_view, CheckList*> checkLists{
        {"CheckListBox1", &state_.CheckListBox1}, {"CheckListBox2", &state_.hosting.entries},
    };
    const std::map<std::string_view, const std::vector<std::string>*> stringLists{
        {"ListBox1", &state_.ListBox1}, {"ListBox2", &state_.ListBox2},
    };
    const std::map<std::string_view, PercentMeter*> meters{
        {"AbMeter1", &state_.AbMeter1}, {"AbMeter2", &state_.AbMeter2},
    };
    // Holds the addresses of the three log members so the Memo case can fill them in as their
    // views are made.
    const std::map<std::string_view, LogView**> logs{{"Memo1", &Memo1}, {"Memo2", &Memo2}, {"Memo3", &Memo3}};

    for (const layout::Control& control : layout::Controls()) {
        QWidget* const page = pages.at(control.page);
        QWidget* made = nullptr;
        switch (control.kind) {
        // Labels bypass Place and the scroll-bar step: the table gives them zero width and height,
        // so they are moved to their corner and sized to their caption by adjustSize.
        case layout::Kind::Label: {
            auto* label = new QLabel(control.caption, page);
            Name(label, control.name, control.caption);
            label->move(control.bounds.x, control.bounds.y);
            // The Warning look makes the caption bold and red, as for the clean-out notice on the
            // host page.
            if (control.look & layout::Warning) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
                label->setStyleSheet("color: red;");
            }
            label->adjustSize();
            continue;  // placed by its corner alone
        }
        case layout::Kind::Edit:
        case layout::Kind::CountEdit: {
            QLineEdit* field = nullptr;
            if (control.kind == layout::Kind::CountEdit) {
                // The count function is applied to state_, so Edit1 is bound to
                // state_.local.listed and Edit15 to state_.server.read.
                auto* counter = new CountEdit(counts.at(control.name)(state_), page);
                views_.push_back(counter);
                field = counter;
            } else {
                const auto changed = fieldChanged.find(control.name);
                auto* edit = new FieldEdit(state_.*texts.at(control.name), page,
                                           changed == fieldChanged.end() ? std::function<void()>{} : changed->second);
                views_.push_back(edit);
                field = edit;
            }
            if (control.look & layout::Masked) field->setEchoMode(QLineEdit::Password);
            // The buddy is searched only on the same page; if no label by that name exists, the
            // field simply has no buddy.
            if (control.label) {
                if (auto* label = page->findChild<QLabel*>(control.label)) label->setBuddy(field);
            }
            made = field;
            break;
        }
        case layout::Kind::Button: {
            auto* button = new QPushButton(control.caption, page);
            // The window is the receiver, so the connection ends when the window is destroyed.
            connect(button, &QPushButton::clicked, this, handlers.at(control.name));
            made = button;
            break;
        }
        case layout::Kind::Grid: {
            auto* grid = new GridView(*grids.at(control.name), Columns(control), page);
            views_.push_back(grid);
            made = grid;
            break;
        }
        case layout::Kind::Memo: {
            QPlainTextEdit* memo = nullptr;
            // Only Memo1, Memo2 and Memo3 become log views and are stored in their members; any
            // other memo, such as Memo4, is a plain editor whose text is its caption.
            if (const auto log = logs.find(control.name); log != logs.end()) {
                memo = *log->second = new LogView(page);
            } else {
                memo = new QPlainTextEdit(control.caption, page);
            }
            if (control.look & layout::ReadOnly) memo->setReadOnly(true);
            if (control.look & layout::NoWrap) memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            made = memo;
            break;
        }
        case layout::Kind::CheckList: {
            auto* list = new CheckListView(*checkLists.at(control.name), page);
            views_.push_back(list);
            made = list;
            break;
        }
        case layout::Kind::StringList: {
            auto* list = new StringListView(*stringLists.at(control.name), page);
            views_.push_back(list);
            made = list;
            break;
        }
        case layout::Kind::Meter: {
            auto* meter = new MeterView(*meters.at(control.name), page);
            views_.push_back(meter);
            made = meter;
            break;
        }
        }
        // Each kind other than Label sets made before this point.
        Place(made, control);
        // Only scroll areas (grids, memos, list widgets) take the scroll-bar flags; edits, buttons
        // and meters ignore them.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(made)) ApplyScrollBars(area, control.look);
    }
}

}  // namespace quorvel
