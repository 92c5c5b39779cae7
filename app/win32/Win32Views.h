#pragma once
// The platform's controls showing the window's models. Each view catches up with its model when
// the window asks; edits and ticks by the user go straight back into the model; logs take lines
// from any thread; progress bars follow their workers' meters.
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "util/CheckList.h"
#include "util/Grid.h"
#include "util/LogSink.h"
#include "util/PercentMeter.h"

namespace quorvel::win32 {

class PostedCalls;

class View {
public:
    explicit View(HWND hwnd) : hwnd_(hwnd) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    HWND handle() const { return hwnd_; }
    virtual void catchUp() = 0;
    // A command notification of the control (EN_CHANGE).
    virtual void command(UINT) {}
    // A notice of the control; its answer.
    virtual LRESULT notice(NMHDR*) { return 0; }

protected:
    HWND hwnd_;
};

std::string TextOf(HWND hwnd);

// A one-line edit bound to a text both ways; `edited` runs after each change, whether the user
// typed it or catching up put it there.
class FieldView : public View {
public:
    FieldView(HWND hwnd, std::string& text, std::function<void()> edited);
    void catchUp() override;
    void command(UINT code) override;

private:
    std::string& text_;
    std::function<void()> edited_;
};

class CountView : public View {
public:
    CountView(HWND hwnd, const int& count);
    void catchUp() override;

private:
    const int& count_;
    int shown_ = -1;
    bool everShown_ = false;
};

// A list view in report mode whose rows are read from the grid as they are drawn. Only rows
// 0 .. RowCount-1 show. While the grid has a fixed row, row 0 is the header; once the header has
// become an ordinary row, every row is a list row and the header is hidden.
class GridView : public View {
public:
    GridView(HWND hwnd, const Grid& grid);
    void catchUp() override;
    LRESULT notice(NMHDR* notice) override;
    int shownRows() const { return rows_; }
    bool headerShown() const { return fixed_; }

private:
    const Grid& grid_;
    unsigned long long version_ = ~0ull;
    bool fixed_ = true;
    int rows_ = 0;
    int columns_ = 0;
    std::wstring cellText_;  // lent to the list view until it asks again
};

// A list view of tick boxes; the user's ticks are written back into the list.
class CheckListView : public View {
public:
    CheckListView(HWND hwnd, CheckList& list);
    void catchUp() override;
    LRESULT notice(NMHDR* notice) override;

private:
    CheckList& list_;
    unsigned long long shown_ = ~0ull;
    bool updating_ = false;
};

class StringListView : public View {
public:
    StringListView(HWND hwnd, const std::vector<std::string>& list);
    void catchUp() override;

private:
    const std::vector<std::string>& list_;
    std::vector<std::string> shown_;
    bool everShown_ = false;
};

// A progress bar; its meter's notices come from worker threads and are handed to the window.
class MeterView : public View {
public:
    MeterView(HWND hwnd, PercentMeter& meter, PostedCalls& calls);
    void catchUp() override;

private:
    PercentMeter& meter_;
};

// A multi-line edit taking log lines from any thread, in order; lines that arrive together are
// added in one go.
class LogView : public View, public LogSink {
public:
    LogView(HWND hwnd, PostedCalls& calls);
    void append(std::string line) override;
    void clear() override;
    void catchUp() override {}
    int lines() const { return lines_; }

private:
    void flush();

    PostedCalls& calls_;
    std::mutex mutex_;
    std::vector<std::string> pending_;
    bool flushPosted_ = false;
    int lines_ = 0;
};

}  // namespace quorvel::win32
