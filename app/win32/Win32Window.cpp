/*
 * Builds the main window from the layout tables: it registers a window class and a page class,
 * creates a tab control with one page window per sheet, and makes each control on its page with a
 * class and style chosen from its kind. The constructor runs useFont, makeControls, then place,
 * which sizes everything for the window's DPI; WM_DPICHANGED runs useFont and place again. Both
 * window procedures reach onMessage through the MainWindow pointer stored in GWLP_USERDATA at
 * WM_NCCREATE. Pages, the tab control and every control are found by component name through
 * controls_, which name() fills.
 */
#include "app/win32/Win32Window.h"

#include <commctrl.h>
#include <initguid.h>  // the GUIDs oleacc.h declares are defined here
#include <oleacc.h>

#include <algorithm>
#include <stdexcept>

#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorvelMainWindow";
constexpr wchar_t kPageClass[] = L"QuorvelPage";
// Buttons get consecutive command ids from here in creation order, and buttons_ maps each id back
// to its component name; the third button made gets 1002.
constexpr int kFirstButtonId = 1000;

// Both classes share the cursor, background brush and instance, so the same WNDCLASSEXW is
// registered twice with only the procedure, class name and icon changed.
void RegisterClasses(HINSTANCE instance, WNDPROC window, WNDPROC page) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpfnWndProc = window;
    wc.lpszClassName = kWindowClass;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    RegisterClassExW(&wc);  // fails harmlessly when a second window registers again
    wc.lpfnWndProc = page;
    wc.lpszClassName = kPageClass;
    wc.hIcon = nullptr;
    RegisterClassExW(&wc);
}

// The window's outer style: a fixed single border, not resizable.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// Picks the control class, style and extended style for a kind; only grids and memos take the
// scroll bits from the look.
ControlClass ClassOf(const layout::Control& c) {
    using layout::Kind;
    // A label has only its corner in the table; it is as large as its caption.
    const bool shown = c.kind == Kind::Label || !c.bounds.hidden();
    const DWORD base = WS_CHILD | (shown ? WS_VISIBLE : 0);
    DWORD scroll = 0;
    if (c.look & layout::VScrollAlways) scroll |= WS_VSCROLL;
    if (c.look & layout::HScrollAlways) scroll |= WS_HSCROLL;
    switch (c.kind) {
    case Kind::Label:
        return {L"STATIC", base | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};  // one line, never wrapped
    case Kind::Edit:
    case Kind::CountEdit:
        return {L"EDIT", base | WS_TABSTOP | ES_AUTOHSCROLL | ((c.look & layout::Masked) ? ES_PASSWORD : 0),
                WS_EX_CLIENTEDGE};
    case Kind::Button:
        return {L"BUTTON", base | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case Kind::Grid:
        // The rows are asked for as they are drawn, straight from the grid.
        return {WC_LISTVIEWW, base | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA | scroll,
                WS_EX_CLIENTEDGE};
    case Kind::Memo:
        return {L"EDIT",
                base | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | scroll |
                    ((c.look & layout::NoWrap) ? ES_AUTOHSCROLL : 0) | ((c.look & layout::ReadOnly) ? ES_READONLY : 0),
                WS_EX_CLIENTEDGE};
    case Kind::CheckList:
        return {WC_LISTVIEWW, base | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, WS_EX_CLIENTEDGE};
    case Kind::StringList:
        // A string list always has a vertical scroll bar, whatever its look says.
        return {L"LISTBOX", base | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, WS_EX_CLIENTEDGE};
    case Kind::Meter:
        return {PROGRESS_CLASSW, base | PBS_SMOOTH, 0};
    }
    // Reached only when the kind holds a value no case names; the throw also gives every path a
    // result.
    throw std::logic_error("unknown kind of control");
}

// The first of the layout's font families installed here; the font mapper would otherwise
// substitute a wide default for a missing first choice.
std::wstring InstalledFamily(const layout::Window& window) {
    // EnumFontFamiliesExW needs a device context; the loop only breaks, so the screen DC is
    // released on every path below.
    HDC dc = GetDC(nullptr);
    std::wstring chosen;
    for (const char* family : window.fontFamilies) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        const std::wstring name = win::Widen(family);
        // The LOGFONTW was zero-initialised and at most LF_FACESIZE-1 characters are copied, so
        // the name stays terminated even when cut short.
        wcsncpy(wanted.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        bool found = false;
        // The callback receives the flag's address through the LPARAM, sets it and returns 0 so
        // enumeration stops at the first match.
        EnumFontFamiliesExW(
            dc, &wanted, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
                *reinterpret_cast<bool*>(found) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        if (found) {
            chosen = name;
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return chosen;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, ClickHandler clicked) : instance_(instance), clicked_(std::move(clicked)) {
    // The tab, list view and progress classes used by makeControls can only be created once these
    // common controls are initialised.
    const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    RegisterClasses(instance, &MainWindow::WindowProc, &MainWindow::PageProc);

    const layout::Window& layout = layout::MainWindow();
    const std::wstring title = win::Widen(layout.title);
    // Passing this as the creation parameter lets WindowProc store the pointer at WM_NCCREATE,
    // before CreateWindowExW returns; without WS_VISIBLE the window stays hidden, and place()
    // later replaces this size with the scaled one.
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, layout.bounds.x, layout.bounds.y,
                              layout.bounds.width, layout.bounds.height, nullptr, nullptr, instance, this);
    if (!window_) throw std::runtime_error("the window could not be made");
    dpi_ = static_cast<int>(GetDpiForWindow(window_));
    // 96 DPI is the unscaled baseline, so scaled() then returns its input unchanged.
    if (dpi_ <= 0) dpi_ = 96;
    useFont();
    makeControls();
    place();
}

// window_ is null here when WM_DESTROY already ran, so a window closed earlier is not destroyed
// twice; the fonts go only after the controls that were given them.
MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
    if (warningFont_) DeleteObject(warningFont_);
}

// controls_ uses std::less<>, so a string_view looks up without building a std::string.
HWND MainWindow::control(std::string_view name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// Also runs again on a DPI change, hence each old font is deleted before its replacement; both
// fonts come from one LOGFONTW differing only in weight.
void MainWindow::useFont() {
    const layout::Window& layout = layout::MainWindow();
    const std::wstring family = InstalledFamily(layout);
    LOGFONTW font{};
    // A negative height asks GDI for that character height in pixels: 12 layout pixels at 144 DPI
    // give MulDiv(12, 144, 96) = 18, so -18.
    font.lfHeight = -scaled(layout.fontPixels);
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    if (font_) DeleteObject(font_);
    font_ = CreateFontIndirectW(&font);
    font.lfWeight = FW_BOLD;
    if (warningFont_) DeleteObject(warningFont_);
    warningFont_ = CreateFontIndirectW(&font);
}

void MainWindow::makeControls() {
    const layout::Window& layout = layout::MainWindow();
    tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 0, 0,
                            window_, nullptr, instance_, nullptr);
    name(tabs_, layout.pagesName, layout.pagesName);
    int index = 0;
    for (const layout::Sheet& sheet : layout::Pages()) {
        std::wstring caption = win::Widen(sheet.caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        // Tabs are inserted in the order of Pages(), and onMessage turns a tab index back into a
        // page through Pages(), so both rely on that same order.
        SendMessageW(tabs_, TCM_INSERTITEMW, index++, reinterpret_cast<LPARAM>(&item));
        // Pages sit over the tab control's display area, as its siblings drawn above it.
        HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                    window_, nullptr, instance_, this);
        // Each page is raised above the tab control, which was created first and would otherwise
        // draw over it.
        SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        name(page, sheet.name, sheet.caption);
        pages_[sheet.page] = page;
    }
    // Every page must exist before its controls; pages_.at throws std::out_of_range for a control
    // whose page has no sheet.
    for (const layout::Control& control : layout::Controls()) makeControl(control, pages_.at(control.page));
    // Pages are created without WS_VISIBLE; this selects the first tab shown and shows only its
    // page.
    showPage(layout::Page::FindArma);
}

HWND MainWindow::makeControl(const layout::Control& control, HWND page) {
    const ControlClass cls = ClassOf(control);
    HMENU id = nullptr;
    if (control.kind == layout::Kind::Button) {
        const int command = kFirstButtonId + static_cast<int>(buttons_.size());
        buttons_[command] = control.name;
        id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(command));
    }
    std::wstring text = win::Widen(control.caption);
    if (control.kind == layout::Kind::Memo) {
        // A multi-line edit breaks lines at "\r\n" only.
        for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 2))
            text.insert(at, 1, L'\r');
    }
    // Created at zero size; place() gives every control its scaled bounds.
    HWND hwnd = CreateWindowExW(cls.exStyle, cls.className, text.c_str(), cls.style, 0, 0, 0, 0, page, id, instance_,
                                nullptr);
    if (!hwnd) throw std::runtime_error(std::string("the control ") + control.name + " could not be made");
    // The control enters controls_ here, so a label has to be made before any control naming it;
    // an unknown label makes control() return null, which SetWindowPos treats as HWND_TOP.
    name(hwnd, control.name, layout::AccessibleName(control));
    // Assistive tools that read no annotation name a control without a caption by the label just
    // before it in the z-order (which is also the Tab order): a labelled control goes right
    // behind its label, one named by itself ahead of every label.
    const bool captioned = control.kind == layout::Kind::Label || control.kind == layout::Kind::Button;
    // Labels and buttons with no label keep their creation order in the z-order.
    if (control.label || !captioned) {
        SetWindowPos(hwnd, control.label ? this->control(control.label) : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // warnings_ and labels_ are searched by WM_CTLCOLORSTATIC to colour and paint these statics.
    if (control.look & layout::Warning) warnings_.push_back(hwnd);
    if (control.kind == layout::Kind::Label) labels_.push_back(hwnd);
    if (control.kind == layout::Kind::Grid || control.kind == layout::Kind::CheckList) {
        DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
        // A check list replaces the grid's styles: tick boxes and full-row selection, no grid
        // lines.
        if (control.kind == layout::Kind::CheckList) extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
        SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
        // A grid gets one column per non-zero width, at most three; a check list gets exactly one.
        // Widths start at zero and are set in place().
        for (int column = 0; column < 3; ++column) {
            if (control.kind == layout::Kind::Grid && control.columns[static_cast<std::size_t>(column)] == 0) break;
            LVCOLUMNW lc{};
            lc.mask = LVCF_WIDTH;
            SendMessageW(hwnd, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&lc));
            if (control.kind == layout::Kind::CheckList) break;
        }
    }
    // The bar runs 0 to 100, one step per percent.
    if (control.kind == layout::Kind::Meter) SendMessageW(hwnd, PBM_SETRANGE32, 0, 100);
    // A limit of zero asks for the largest the edit allows.
    if (control.kind == layout::Kind::Memo) SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);  // logs grow long
    return hwnd;
}

// The component name is the control's accessible description and its key in the window; the
// accessible name is what a reader says.
void MainWindow::name(HWND hwnd, const char* componentName, std::string_view accessibleName) {
    // A duplicate component name replaces the earlier handle in controls_.
    controls_[componentName] = hwnd;
    IAccPropServices* props = nullptr;
    // CoCreateInstance needs COM initialised on this thread; when it fails the control still gets
    // its controls_ entry, just no annotations.
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                   reinterpret_cast<void**>(&props)))) {
        const std::wstring accName = win::Widen(accessibleName), description = win::Widen(componentName);
        props->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, accName.c_str());
        props->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION, description.c_str());
        props->Release();
    }
}

void MainWindow::place() {
    const layout::Window& layout = layout::MainWindow();
    // The layout's window size is its client area; the frame comes on top at this DPI.
    RECT outer{0, 0, scaled(layout.bounds.width), scaled(layout.bounds.height)};
    // Grows the client rectangle by the frame and caption at this DPI, with no menu: a 400 by 300
    // layout at 144 DPI starts as 600 by 450 before the frame is added.
    AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, 0, static_cast<UINT>(dpi_));
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    SendMessageW(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    const layout::Bounds& p = layout.pages;
    MoveWindow(tabs_, scaled(p.x), scaled(p.y), scaled(p.width), scaled(p.height), TRUE);
    RECT display{0, 0, scaled(p.width), scaled(p.height)};
    // With FALSE the rectangle shrinks from the whole tab control to its display area; the pages
    // are siblings in the main window, so the tab control's own position is added back.
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    for (const auto& [page, hwnd] : pages_) {
        MoveWindow(hwnd, scaled(p.x) + display.left, scaled(p.y) + display.top, display.right - display.left,
                   display.bottom - display.top, TRUE);
    }

    for (const layout::Control& c : layout::Controls()) {
        HWND hwnd = control(c.name);
        const bool warning = (c.look & layout::Warning) != 0;
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(warning ? warningFont_ : font_), FALSE);
        if (c.kind == layout::Kind::Label) {
            // A label is as large as its caption.
            HDC dc = GetDC(hwnd);
            const HGDIOBJ old = SelectObject(dc, warning ? warningFont_ : font_);
            const std::wstring text = win::Widen(c.caption);
            RECT size{};  // measured as the label draws it
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size,
                      DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            // Glyphs may be drawn a few pixels past the sum of their advances: half a line's
            // height more keeps the caption's last letters in.
            MoveWindow(hwnd, scaled(c.bounds.x), scaled(c.bounds.y), size.right + size.bottom / 2, size.bottom, TRUE);
            continue;
        }
        // Hidden controls keep the zero size they were created with.
        if (c.bounds.hidden()) continue;
        MoveWindow(hwnd, scaled(c.bounds.x), scaled(c.bounds.y), scaled(c.bounds.width), scaled(c.bounds.height), TRUE);
        if (c.kind == layout::Kind::Grid) {
            for (int column = 0; column < 3 && c.columns[static_cast<std::size_t>(column)] != 0; ++column)
                SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, column, scaled(c.columns[static_cast<std::size_t>(column)]));
        } else if (c.kind == layout::Kind::CheckList) {
            RECT inside{};
            GetClientRect(hwnd, &inside);
            // The single column takes the client width after the move, which excludes the border.
            SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, 0, inside.right - inside.left);
        }
    }
}

void MainWindow::close() {
    // Destroying sends WM_DESTROY, which clears window_ and posts the quit message.
    if (window_) DestroyWindow(window_);
}

void MainWindow::dispatch(MSG& message) {
    // IsDialogMessageW moves focus on Tab and arrow keys, walking into the WS_EX_CONTROLPARENT
    // pages; a message it handles must not be translated or dispatched again.
    if (window_ && IsDialogMessageW(window_, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void MainWindow::setWaitCursor(bool on) {
    waitCursor_ = on;
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);  // the cursor takes its new shape without waiting for a move
}

// Selects the tab whose position in Pages() matches the page and shows only that page; a page with
// no sheet hides all pages and leaves the tab selection as it was.
void MainWindow::showPage(layout::Page page) {
    int index = 0;
    for (const layout::Sheet& sheet : layout::Pages()) {
        if (sheet.page == page) SendMessageW(tabs_, TCM_SETCURSEL, index, 0);
        ShowWindow(pages_.at(sheet.page), sheet.page == page ? SW_SHOW : SW_HIDE);
        ++index;
    }
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages before WM_NCCREATE find no pointer and go to DefWindowProcW; setting window_ here
    // lets onMessage use it while creation is still under way.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = hwnd;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) return self->onMessage(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A page hands what its controls report to the window.
LRESULT CALLBACK MainWindow::PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only these reach onMessage: controls send commands, notices and static colouring to their
    // parent page, and WM_SETCURSOR arrives for the page under the cursor, so the wait cursor
    // shows over pages too.
    if (self && (message == WM_COMMAND || message == WM_NOTIFY || message == WM_CTLCOLORSTATIC || message == WM_SETCURSOR))
        return self->onMessage(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // A click with an id not in buttons_ is swallowed.
        if (HIWORD(wParam) == BN_CLICKED) {
            const auto button = buttons_.find(LOWORD(wParam));
            if (button != buttons_.end() && clicked_) clicked_(button->second);
            return 0;
        }
        // Notifications from a control carry its handle in lParam; commands with a zero lParam go
        // to DefWindowProcW.
        if (lParam && commanded_) commanded_(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
            const int selected = static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0));
            showPage(layout::Pages()[static_cast<std::size_t>(selected)].page);
            return 0;
        }
        // Notices other than a tab switch are answered by the handler when one is set, otherwise
        // by DefWindowProcW.
        if (noticed_) return noticed_(const_cast<NMHDR*>(header));
        break;
    }
    case WM_SETCURSOR:
        if (waitCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            // Returning TRUE stops the default processing that would set the class cursor again.
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // Without a closing handler, DefWindowProcW destroys the window.
        if (!closing_) break;
        closing_();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: the window closes as the user would close it, settings written.
        if (wParam && closing_) closing_();
        return 0;
    case WM_CTLCOLORSTATIC: {
        // The warning label is red. Labels paint their text only, over the page (their bounds
        // reach a little past their text, perhaps over a neighbour); read-only edits show the
        // page's face colour.
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND from = reinterpret_cast<HWND>(lParam);
        SetBkMode(dc, TRANSPARENT);
        // Warning labels are drawn in red; the transparent background mode lets a label draw only
        // its text.
        if (std::find(warnings_.begin(), warnings_.end(), from) != warnings_.end()) SetTextColor(dc, RGB(255, 0, 0));
        if (std::find(labels_.begin(), labels_.end(), from) != labels_.end())
            return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
        // wParam holds the new DPI in both words; the high word is used.
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // Only the suggested position is taken; place() computes the size from the layout at the
        // new DPI.
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        useFont();
        place();
        return 0;
    }
    case WM_DESTROY:
        // Cleared so close() and the destructor do not destroy the window again.
        window_ = nullptr;
        // The quit message ends the message loop in wWinMain with exit code 0.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace quorvel::win32
