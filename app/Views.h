#pragma once
// Widgets that show the workspace's models. Each catches up with its model when asked (on a
// short timer and whenever an operation pumps); user edits go straight back into the model.
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "util/CheckList.h"
#include "util/Grid.h"
#include "util/TextLog.h"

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

// Appends only the lines that are new; shows the whole log again after it was cleared.
// Safe while a worker appends.
class LogView : public QPlainTextEdit, public ViewBinding {
public:
    LogView(const TextLog& log, QWidget* parent);
    void catchUp() override;

private:
    const TextLog& log_;
    std::size_t shown_ = 0;
    unsigned long long generation_ = 0;
};

// Percent from an atomic counter; safe while a worker counts.
class MeterView : public QProgressBar, public ViewBinding {
public:
    MeterView(const std::atomic<int>& percent, QWidget* parent);
    void catchUp() override;

private:
    const std::atomic<int>& percent_;
};

// A field bound both ways with a workspace text; `changed` runs after every change of the
// field's text, by the user or by catching up.
class FieldEdit : public QLineEdit, public ViewBinding {
public:
    FieldEdit(std::string& text, QWidget* parent, std::function<void()> changed = {});
    void catchUp() override;

private:
    std::string& text_;
};

}  // namespace quorvel
