#pragma once
// The window made of the platform's own controls, from the same layout table as the Qt window:
// a tab control with one page per sheet, each control at its bounds scaled to the monitor's
// DPI, named for assistive tools by its caption or its label's caption.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout/WindowLayout.h"

namespace quorvel::win32 {

class MainWindow {
public:
    using ClickHandler = std::function<void(std::string_view button)>;
    // What a control reports besides a click: a command's notification code (EN_CHANGE), or a
    // notice (list view items asked for or changed), whose answer it returns.
    using CommandHandler = std::function<void(HWND control, UINT code)>;
    using NoticeHandler = std::function<LRESULT(NMHDR* notice)>;

    // Makes the window and every control, hidden; `clicked` receives each button's component name.
    MainWindow(HINSTANCE instance, ClickHandler clicked);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_; }
    // The control of that component name (pages and the page control included); null when none.
    HWND control(std::string_view name) const;
    int dpi() const { return dpi_; }
    void showPage(layout::Page page);

    void onClick(ClickHandler handler) { clicked_ = std::move(handler); }
    void onCommand(CommandHandler handler) { commanded_ = std::move(handler); }
    void onNotice(NoticeHandler handler) { noticed_ = std::move(handler); }
    // Runs when the user closes the window or the session ends, in place of destroying it; the
    // handler destroys the window (close()) when it may go. Without one, the window just goes.
    void onClose(std::function<void()> handler) { closing_ = std::move(handler); }
    void close();
    // The hourglass over the whole window while on.
    void setWaitCursor(bool on);
    // One message of the thread's queue: Tab and the arrow keys move between controls first.
    void dispatch(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    HWND makeControl(const layout::Control& control, HWND page);
    void name(HWND hwnd, const char* componentName, std::string_view accessibleName);
    // Puts the window, the pages and every control at their bounds for the current DPI.
    void place();
    void useFont();
    int scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    HINSTANCE instance_;
    ClickHandler clicked_;
    CommandHandler commanded_;
    NoticeHandler noticed_;
    std::function<void()> closing_;
    bool waitCursor_ = false;
    HWND window_ = nullptr;
    HWND tabs_ = nullptr;
    HFONT font_ = nullptr;
    HFONT warningFont_ = nullptr;
    int dpi_ = 96;
    std::map<layout::Page, HWND> pages_;
    std::map<std::string, HWND, std::less<>> controls_;
    std::map<int, std::string> buttons_;  // command id -> component name
    std::vector<HWND> warnings_;          // labels drawn in red
    std::vector<HWND> labels_;
};

}  // namespace quorvel::win32
