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

#include "app/qt/Unit1.h"
#include "app/layout/WindowLayout.h"

namespace quorvel {

namespace {

QRect ToRect(const layout::Bounds& b) { return {b.x, b.y, b.width, b.height}; }

// Names a control for people and for automation: the accessible description is always the
// component name; the accessible name is its caption or the caption of the label beside it.
void Name(QWidget* w, const char* name, std::string_view accessibleName) {
    w->setObjectName(name);
    w->setAccessibleDescription(name);
    w->setAccessibleName(QString::fromUtf8(accessibleName.data(), static_cast<qsizetype>(accessibleName.size())));
}

// A hidden control still exists under its name, so lookups by name find it; only visible ones take
// their bounds.
void Place(QWidget* w, const layout::Control& control) {
    Name(w, control.name, layout::AccessibleName(control));
    if (control.bounds.hidden()) {
        w->hide();  // present, never shown
    } else {
        w->setGeometry(ToRect(control.bounds));
    }
}

// Flags apply in this order, so a look with both Always and Never for one direction ends with
// Never; with neither, Qt's as-needed default stays.
void ApplyScrollBars(QAbstractScrollArea* area, unsigned look) {
    using layout::Look;
    if (look & Look::VScrollAlways) area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (look & Look::HScrollAlways) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (look & Look::VScrollNever) area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (look & Look::HScrollNever) area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A zero width ends the list: {60, 120, 0, 80} gives two widths, and a leading zero leaves every
// column at Qt's default.
std::vector<int> Columns(const layout::Control& control) {
    std::vector<int> widths;
    for (int w : control.columns) {
        if (w == 0) break;
        widths.push_back(w);
    }
    return widths;
}

}  // namespace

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
    font.setStyleHint(QFont::SansSerif);
    // Sized in pixels, the same unit as the table's bounds.
    font.setPixelSize(window.fontPixels);
    setFont(font);

    pageControl_ = new QTabWidget(this);
    Name(pageControl_, window.pagesName, window.pagesName);
    pageControl_->setGeometry(ToRect(window.pages));
    // Pages by their layout key; a control naming a page that is not among the sheets makes at()
    // below throw.
    std::map<layout::Page, QWidget*> pages;
    for (const layout::Sheet& sheet : layout::Pages()) {
        auto* page = new QWidget;
        Name(page, sheet.name, sheet.caption);
        pageControl_->addTab(page, sheet.caption);
        pages[sheet.page] = page;
    }

    for (const layout::Control& control : layout::Controls()) {
        QWidget* const page = pages.at(control.page);
        // Each kind below dereferences only the binding member it needs, so the logic must supply
        // that member for each such control.
        const ControlBinding bound = logic_->binding(control.name);
        QWidget* made = nullptr;
        switch (control.kind) {
        case layout::Kind::Label: {
            auto* label = new QLabel(control.caption, page);
            Name(label, control.name, control.caption);
            label->move(control.bounds.x, control.bounds.y);
            if (control.look & layout::Warning) {
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
                label->setStyleSheet("color: red;");
            }
            // Sized to its caption, so the table's width and height go unused and Place is
            // skipped.
            label->adjustSize();
            continue;  // placed by its corner alone
        }
        case layout::Kind::Edit:
        case layout::Kind::CountEdit: {
            QLineEdit* field = nullptr;
            if (control.kind == layout::Kind::CountEdit) {
                auto* counter = new CountEdit(*bound.count, page);
                views_.push_back(counter);
                field = counter;
            } else {
                // The name is captured so the logic learns which field changed; it runs for text
                // set by catching up as well as for typing.
                auto* edit = new FieldEdit(*bound.text, page, [this, name = control.name] { logic_->edited(name); });
                views_.push_back(edit);
                field = edit;
            }
            if (control.look & layout::Masked) field->setEchoMode(QLineEdit::Password);
            if (control.label) {
                // The label is found among controls already made on this page, so it must come
                // earlier in the layout table; otherwise the field gets no buddy.
                if (auto* label = page->findChild<QLabel*>(control.label)) label->setBuddy(field);
            }
            made = field;
            break;
        }
        case layout::Kind::Button: {
            auto* button = new QPushButton(control.caption, page);
            // Clicks reach the logic by component name alone.
            connect(button, &QPushButton::clicked, this, [this, name = control.name] { logic_->click(name); });
            made = button;
            break;
        }
        case layout::Kind::Grid: {
            auto* grid = new GridView(*bound.grid, Columns(control), page);
            views_.push_back(grid);
            made = grid;
            break;
        }
        case layout::Kind::Memo: {
            QPlainTextEdit* memo = nullptr;
            if (bound.log) {
                auto* log = new LogView(page);
                // A memo bound to a pane becomes that pane's log sink; an unbound one shows its
                // caption as fixed text.
                shell_.setLog(*bound.log, log);
                memo = log;
            } else {
                memo = new QPlainTextEdit(control.caption, page);
            }
            if (control.look & layout::ReadOnly) memo->setReadOnly(true);
            if (control.look & layout::NoWrap) memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            made = memo;
            break;
        }
        case layout::Kind::CheckList: {
            auto* list = new CheckListView(*bound.checks, page);
            views_.push_back(list);
            made = list;
            break;
        }
        case layout::Kind::StringList: {
            auto* list = new StringListView(*bound.strings, page);
            views_.push_back(list);
            made = list;
            break;
        }
        case layout::Kind::Meter: {
            auto* meter = new MeterView(*bound.meter, page);
            views_.push_back(meter);
            made = meter;
            break;
        }
        }
        // Every control but labels is named and placed here; only scroll areas (grid, lists,
        // memos) take the scroll bar flags.
        Place(made, control);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(made)) ApplyScrollBars(area, control.look);
    }
}

}  // namespace quorvel
