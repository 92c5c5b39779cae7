/*
 * Adapts the window's models to Qt widgets. Most views remember what they last showed, as a
 * version number, a copy of the list or the last count. catchUp redraws them only when the model
 * has moved on from that. A user's edit is written straight into the model, and the remembered
 * state is updated so it is not drawn again. Logs and meters instead take lines and percentages
 * from other threads by queued calls.
 */
#include "app/qt/Views.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QThread>
#include <algorithm>

namespace quorvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---- GridModel ----

GridModel::GridModel(const Grid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), version_(grid.version()), fixed_(grid.fixedRows() > 0),
      rows_(shownRows()) {}

// However many fixed rows the grid reports, one is taken off: 5 rows with a fixed row give 4 model
// rows.
int GridModel::shownRows() const { return grid_.rowCount() - (grid_.fixedRows() > 0 ? 1 : 0); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.colCount(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // While the header is fixed, model row r reads grid row r+1, since grid row 0 is the header;
    // cell takes the column first.
    return Q(grid_.cell(index.column(), index.row() + (fixed_ ? 1 : 0)));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !fixed_) return {};
    return Q(grid_.cell(section, 0));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Nothing happens unless the grid's version moved. A switch between header and ordinary row resets
// the whole model. Otherwise rows change at the end: going from 3 shown rows to 5 inserts rows 3
// and 4. Then every cell and the header are reported changed, since the grid does not say which
// ones changed.
void GridModel::catchUp() {
    if (grid_.version() == version_) return;
    version_ = grid_.version();
    const bool fixed = grid_.fixedRows() > 0;
    const int rows = shownRows();
    if (fixed != fixed_) {
        beginResetModel();
        fixed_ = fixed;
        rows_ = rows;
        endResetModel();
        return;
    }
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // With no rows there is no valid range to report.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, grid_.colCount() - 1), {Qt::DisplayRole});
    emit headerDataChanged(Qt::Horizontal, 0, grid_.colCount() - 1);
}

// ---- GridView ----

GridView::GridView(const Grid& grid, std::vector<int> columnWidths, QWidget* parent)
    : QTableView(parent), model_(grid, this) {
    setModel(&model_);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setVisible(model_.headerFixed());
    horizontalHeader()->setMinimumSectionSize(1);
    // Widths apply from column 0; columns past the list keep the default width.
    for (int c = 0; c < static_cast<int>(columnWidths.size()); ++c) setColumnWidth(c, columnWidths[static_cast<std::size_t>(c)]);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
}

void GridView::catchUp() {
    model_.catchUp();
    horizontalHeader()->setVisible(model_.headerFixed());
}

// ---- CheckListView ----

CheckListView::CheckListView(CheckList& list, QWidget* parent) : QListWidget(parent), list_(list) {
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int i = row(item);
        const bool checked = item->checkState() == Qt::Checked;
        // Changes made by catchUp are silenced by its signal blocker, and a tick that already
        // matches the model is ignored. Recording the new version keeps the next catchUp from
        // rebuilding the list for the user's own tick.
        if (i < 0 || i >= list_.count() || list_.items()[static_cast<std::size_t>(i)].checked == checked) return;
        list_.setChecked(i, checked);
        shown_ = list_.version();
    });
}

void CheckListView::catchUp() {
    if (list_.version() == shown_) return;
    shown_ = list_.version();
    const QSignalBlocker quiet(this);
    const auto& items = list_.items();
    while (count() > static_cast<int>(items.size())) delete takeItem(count() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        QListWidgetItem* it = i < static_cast<std::size_t>(count()) ? item(static_cast<int>(i)) : nullptr;
        if (!it) {
            it = new QListWidgetItem(this);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
        it->setText(Q(items[i].text));
        it->setCheckState(items[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    viewport()->update();
}

// ---- StringListView ----

StringListView::StringListView(const std::vector<std::string>& list, QWidget* parent)
    : QListWidget(parent), list_(list) {}

void StringListView::catchUp() {
    // Compared by content against a full copy, so any change rebuilds the whole list and drops the
    // selection.
    if (list_ == shown_) return;
    shown_ = list_;
    clear();
    for (const auto& s : shown_) addItem(Q(s));
}

// ---- LogView ----

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {}

void LogView::append(std::string line) {
    // On the widget's own thread the line shows at once. From elsewhere it is queued to this
    // object, and queued calls from one thread run in the order they were made.
    if (QThread::currentThread() == thread()) {
        show(line);
        return;
    }
    QMetaObject::invokeMethod(this, [this, line = std::move(line)] { show(line); }, Qt::QueuedConnection);
}

void LogView::show(const std::string& line) {
    appendPlainText(Q(line));
    // Counts appended lines, not text blocks, so a line holding newlines still counts once.
    ++lines_;
}

void LogView::clear() {
    QPlainTextEdit::clear();
    lines_ = 0;
}

// ---- MeterView ----

MeterView::MeterView(PercentMeter& percent, QWidget* parent) : QProgressBar(parent), percent_(percent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setStyleSheet("QProgressBar { border: 1px solid gray; background: palette(button); }"
                  "QProgressBar::chunk { background: navy; }");
    // The listener may fire on the worker's thread, so it only queues catchUp onto the widget's
    // thread.
    percent_.listen([this] { QMetaObject::invokeMethod(this, [this] { catchUp(); }, Qt::QueuedConnection); });
}

void MeterView::catchUp() {
    // A reading of 130 shows as 100 and -5 as 0; setValue is skipped when nothing moved.
    const int p = std::clamp(percent_.take(), 0, 100);
    if (p != value()) setValue(p);
}

// ---- CountEdit ----

CountEdit::CountEdit(const int& count, QWidget* parent) : QLineEdit(parent), count_(count), shown_(count) {
    setText(QString::number(count_));
}

void CountEdit::catchUp() {
    // Compared with the count last shown, not with the text, so typed text stays until the count
    // itself changes.
    if (count_ == shown_) return;
    shown_ = count_;
    setText(QString::number(count_));
}

// ---- FieldEdit ----

FieldEdit::FieldEdit(std::string& text, QWidget* parent, std::function<void()> changed)
    : QLineEdit(parent), text_(text) {
    setText(Q(text_));
    connect(this, &QLineEdit::textChanged, this, [this, changed = std::move(changed)](const QString& t) {
        text_ = t.toStdString();
        if (changed) changed();
    });
}

void FieldEdit::catchUp() {
    const QString want = Q(text_);
    // Set only when it differs, so catching up an unchanged field fires no textChanged and no
    // change callback.
    if (text() != want) setText(want);
}

}  // namespace quorvel
