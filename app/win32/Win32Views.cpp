/*
 * Keeps Win32 controls in step with models of the window's logic. Each view holds a reference to
 * its model, and catchUp compares what it last showed (a copy, a number or a version) with the
 * model and rewrites the control only when they differ. Edits and list ticks flow back into the
 * model through command and notice, which the shell routes by control handle. Meter and log views
 * may be fed from other threads and hand their updates to the window's thread through the
 * posted-call queue.
 */
#include "app/win32/Win32Views.h"

#include <commctrl.h>

#include <algorithm>

#include "app/win32/PostedCalls.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {

namespace {

std::wstring WindowTextW(HWND hwnd) {
    // Room for the terminator. The string is then cut to the count actually copied, so a text that
    // shrank meanwhile leaves no trailing zeros.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Lines of the program end in "\n"; an edit control breaks lines at "\r\n" only.
std::wstring EditLines(std::string_view text) {
    std::wstring out;
    for (const wchar_t c : win::Widen(text)) {
        // Each "\n" becomes "\r\n" and any "\r" already present is dropped, so "a\r\nb" and "a\nb"
        // both give "a\r\nb".
        if (c == L'\n') out += L'\r';
        if (c != L'\r') out += c;
    }
    return out;
}

// Redrawing waits until a list has been filled.
class RedrawHeld {
public:
    explicit RedrawHeld(HWND hwnd) : hwnd_(hwnd) { SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0); }
    ~RedrawHeld() {
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        // Turning redraw back on does not repaint by itself, hence the invalidation.
        InvalidateRect(hwnd_, nullptr, TRUE);
    }
    RedrawHeld(const RedrawHeld&) = delete;
    RedrawHeld& operator=(const RedrawHeld&) = delete;

private:
    HWND hwnd_;
};

}  // namespace

std::string TextOf(HWND hwnd) { return win::Narrow(WindowTextW(hwnd)); }

// ---- FieldView ----

FieldView::FieldView(HWND hwnd, std::string& text, std::function<void()> edited)
    : View(hwnd), text_(text) {
    SetWindowTextW(hwnd_, win::Widen(text_).c_str());  // before `edited` is known: the start is no edit
    edited_ = std::move(edited);
}

void FieldView::catchUp() {
    const std::wstring want = win::Widen(text_);
    if (WindowTextW(hwnd_) != want) SetWindowTextW(hwnd_, want.c_str());  // EN_CHANGE follows at once
}

void FieldView::command(UINT code) {
    // The EN_CHANGE raised by catchUp writes back the text just set. The one raised in the
    // constructor is ignored because `edited_` is still empty then.
    if (code != EN_CHANGE || !edited_) return;
    text_ = TextOf(hwnd_);
    edited_();
}

// ---- CountView ----

CountView::CountView(HWND hwnd, const int& count) : View(hwnd), count_(count) { catchUp(); }

void CountView::catchUp() {
    // everShown_ forces the first display even when the count equals the default in shown_.
    if (everShown_ && count_ == shown_) return;
    everShown_ = true;
    shown_ = count_;
    SetWindowTextW(hwnd_, std::to_wstring(shown_).c_str());
}

// ---- GridView ----

GridView::GridView(HWND hwnd, const Grid& grid) : View(hwnd), grid_(grid) {
    const HWND header = reinterpret_cast<HWND>(SendMessageW(hwnd_, LVM_GETHEADER, 0, 0));
    // Only as many columns as both the grid and the header have are filled.
    columns_ = std::min(grid_.colCount(), static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)));
    catchUp();
}

void GridView::catchUp() {
    if (grid_.version() == version_) return;
    version_ = grid_.version();
    // With a fixed row, grid row 0 titles the columns and the list shows the rest: a grid of 5
    // rows gives 4 items, and item 0 reads grid row 1. Without one, the header is hidden.
    fixed_ = grid_.fixedRows() > 0;
    rows_ = std::max(0, grid_.rowCount() - (fixed_ ? 1 : 0));
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    const LONG_PTR wanted = fixed_ ? (style & ~LVS_NOCOLUMNHEADER) : (style | LVS_NOCOLUMNHEADER);
    if (wanted != style) SetWindowLongPtrW(hwnd_, GWL_STYLE, wanted);
    for (int column = 0; column < columns_; ++column) {
        std::wstring title = fixed_ ? win::Widen(grid_.cell(column, 0)) : std::wstring();
        LVCOLUMNW lc{};
        lc.mask = LVCF_TEXT;
        lc.pszText = title.data();
        SendMessageW(hwnd_, LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&lc));
    }
    // Only the item count is given to the control. Cell text is supplied on request in notice.
    SendMessageW(hwnd_, LVM_SETITEMCOUNT, rows_, LVSICF_NOSCROLL);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT GridView::notice(NMHDR* notice) {
    if (notice->code != LVN_GETDISPINFOW) return 0;
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(notice)->item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
    const int row = item.iItem + (fixed_ ? 1 : 0);
    // The text is kept in a member while it is copied. lstrcpynW cuts it to the control's buffer
    // and always ends it with a zero.
    cellText_ = item.iItem < rows_ ? win::Widen(grid_.cell(item.iSubItem, row)) : std::wstring();
    lstrcpynW(item.pszText, cellText_.c_str(), item.cchTextMax);
    return 0;
}

// ---- CheckListView ----

CheckListView::CheckListView(HWND hwnd, CheckList& list) : View(hwnd), list_(list) { catchUp(); }

void CheckListView::catchUp() {
    if (list_.version() == shown_) return;
    shown_ = list_.version();
    // Makes notice ignore the LVN_ITEMCHANGED messages that setting items here raises.
    updating_ = true;
    {
        const RedrawHeld held(hwnd_);
        const auto& items = list_.items();
        int count = static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0));
        while (count > static_cast<int>(items.size())) SendMessageW(hwnd_, LVM_DELETEITEM, --count, 0);
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            std::wstring text = win::Widen(items[static_cast<std::size_t>(i)].text);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = text.data();
            if (i >= count) {
                SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            } else {
                SendMessageW(hwnd_, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            }
            LVITEMW state{};
            state.stateMask = LVIS_STATEIMAGEMASK;
            // State image 1 shows unticked, 2 ticked.
            state.state = INDEXTOSTATEIMAGEMASK(items[static_cast<std::size_t>(i)].checked ? 2 : 1);
            SendMessageW(hwnd_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
        }
    }
    updating_ = false;
}

LRESULT CheckListView::notice(NMHDR* notice) {
    if (notice->code != LVN_ITEMCHANGED || updating_) return 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(notice);
    // Only changes of the state image, the tick box, count here. Selection and focus changes pass
    // by.
    if (!(change->uChanged & LVIF_STATE) || !((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)) return 0;
    const UINT image = (change->uNewState & LVIS_STATEIMAGEMASK) >> 12;  // 1 unticked, 2 ticked
    const int i = change->iItem;
    // Image 0 means no tick box. Items the model does not have are ignored.
    if (image == 0 || i < 0 || i >= list_.count()) return 0;
    const bool checked = image == 2;
    if (list_.items()[static_cast<std::size_t>(i)].checked == checked) return 0;
    list_.setChecked(i, checked);
    // Recording the new version keeps catchUp from rebuilding a list the control already shows
    // correctly.
    shown_ = list_.version();
    return 0;
}

// ---- StringListView ----

StringListView::StringListView(HWND hwnd, const std::vector<std::string>& list) : View(hwnd), list_(list) {
    catchUp();
}

void StringListView::catchUp() {
    // The copy in shown_ catches changes made in place. Any difference refills the whole list box.
    if (everShown_ && list_ == shown_) return;
    everShown_ = true;
    shown_ = list_;
    const RedrawHeld held(hwnd_);
    SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : shown_)
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::Widen(line).c_str()));
}

// ---- MeterView ----

MeterView::MeterView(HWND hwnd, PercentMeter& meter, PostedCalls& calls) : View(hwnd), meter_(meter) {
    // The meter outlives no view of it: the window's logic, which owns it, goes first, and the
    // calls still waiting then are freed unrun.
    meter_.listen([this, &calls] { calls.post([this] { catchUp(); }); });
    catchUp();
}

void MeterView::catchUp() {
    // The value taken is clamped to 0..100, and the bar is set only when its position differs.
    const int percent = std::clamp(meter_.take(), 0, 100);
    if (percent != static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0))) SendMessageW(hwnd_, PBM_SETPOS, percent, 0);
}

// ---- LogView ----

LogView::LogView(HWND hwnd, PostedCalls& calls) : View(hwnd), calls_(calls) {}

void LogView::append(std::string line) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(line));
        // Only the first line since the last flush posts a flush. Later lines join the batch that
        // flush will take.
        post = !flushPosted_;
        flushPosted_ = true;
    }
    // On the window's thread the line shows at once, after those handed over before it.
    if (calls_.onOwnThread()) {
        flush();
    } else if (post) {
        calls_.post([this] { flush(); });
    }
}

void LogView::clear() {
    if (!calls_.onOwnThread()) {
        // Posted from other threads, so it runs after any flush posted before it.
        calls_.post([this] { clear(); });
        return;
    }
    // Lines still pending are shown first, so the clear removes them too.
    flush();
    SetWindowTextW(hwnd_, L"");
    lines_ = 0;
}

void LogView::flush() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(pending_);
        flushPosted_ = false;
    }
    if (lines.empty()) return;
    std::wstring text;
    // Separators go between lines only, so an empty control gets no leading "\r\n".
    bool first = GetWindowTextLengthW(hwnd_) == 0;
    for (const std::string& line : lines) {
        if (!first) text += L"\r\n";
        first = false;
        text += EditLines(line);
        ++lines_;
    }
    const LRESULT end = GetWindowTextLengthW(hwnd_);
    // An empty selection at the end is replaced by the new text, which appends it without
    // resetting the text already there.
    SendMessageW(hwnd_, EM_SETSEL, end, end);
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace quorvel::win32
