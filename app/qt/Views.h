#pragma once
// Widgets that show the window's models. Tables, lists and fields catch up with their model
// when the window asks (after each step of an operation); logs take lines as they are handed
// over; progress bars follow their workers' counters. User edits go straight back into the model.
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "util/CheckList.h"
#include "util/Grid.h"
#include "util/LogSink.h"
#include "util/PercentMeter.h"

namespace quorvel {

class ViewBinding {
public:
    virtual ~ViewBinding() = default;
    virtual void catchUp() = 0;
};

// Only rows 0 .. RowCount-1 of a grid are shown. While the grid has a fixed row, row 0 is the
// view's (non-scrolling) header and the model's rows are grid rows 1 ..; once the header has
// become an ordinary row, every grid row is a model row and the header is hidden.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(const Grid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool headerFixed() const { return fixed_; }
    void catchUp();

private:
    int shownRows() const;  // model rows for the grid as it stands now
    const Grid& grid_;
    unsigned long long version_;
    bool fixed_;
    int rows_;
};

class GridView : public QTableView, public ViewBinding {
public:
    GridView(const Grid& grid, std::vector<int> columnWidths, QWidget* parent);
    void catchUp() override;
    GridModel& gridModel() { return model_; }

private:
    GridModel model_;
};

// A check list; the user's ticks are written back into the model.
class CheckListView : public QListWidget, public ViewBinding {
public:
    CheckListView(CheckList& list, QWidget* parent);
    void catchUp() override;

private:
    CheckList& list_;
    unsigned long long shown_ = ~0ull;
};

class StringListView : public QListWidget, public ViewBinding {
public:
    StringListView(const std::vector<std::string>& list, QWidget* parent);
    void catchUp() override;

private:
    const std::vector<std::string>& list_;
    std::vector<std::string> shown_;
};

// A log pane: lines handed over one by one, from any thread. Lines from another thread arrive
// by queued calls, in the order they were appended.
class LogView : public QPlainTextEdit, public LogSink {
public:
    explicit LogView(QWidget* parent);
    void append(std::string line) override;
    void clear() override;
    int lineCount() const { return lines_; }

private:
    void show(const std::string& line);
    int lines_ = 0;
};

// A worker's percentage, handed over by queued calls as it changes, at most one waiting at a
// time however fast the worker goes. The meter must outlive the view.
class MeterView : public QProgressBar, public ViewBinding {
public:
    MeterView(PercentMeter& percent, QWidget* parent);
    void catchUp() override;

private:
    PercentMeter& percent_;
};

// A count shown as a number; a text the user types stays until the count changes.
class CountEdit : public QLineEdit, public ViewBinding {
public:
    CountEdit(const int& count, QWidget* parent);
    void catchUp() override;

private:
    const int& count_;
    int shown_;
};

// A field bound both ways with a text of the window's state; `changed` runs after every change of the
// field's text, by the user or by catching up.
class FieldEdit : public QLineEdit, public ViewBinding {
public:
    FieldEdit(std::string& text, QWidget* parent, std::function<void()> changed = {});
    void catchUp() override;

private:
    std::string& text_;
};

}  // namespace quorvel
