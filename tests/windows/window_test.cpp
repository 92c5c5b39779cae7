// The window made of the platform's own controls: every control of the layout table at its
// place, with its caption and accessible name, and buttons reaching their handler by name.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/layout/WindowLayout.h"
#include "app/win32/Win32Views.h"
#include "app/win32/Win32Window.h"
#include "tests/windows/WindowPicture.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {
namespace {

class Win32Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }

    MainWindow window{GetModuleHandleW(nullptr), [this](std::string_view name) { clicked.emplace_back(name); }};
    std::vector<std::string> clicked;

    int scaled(int pixels) const { return MulDiv(pixels, window.dpi(), 96); }

    // Where `hwnd` sits inside its parent, in pixels.
    static RECT PlaceOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static std::string AccessibleNameOf(HWND hwnd) {
        IAccessible* object = nullptr;
        if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object))))
            return "<none>";
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        std::string result = "<none>";
        if (SUCCEEDED(object->get_accName(self, &name)) && name) {
            result = win::Narrow(name);
            SysFreeString(name);
        }
        object->Release();
        return result;
    }
};

TEST_F(Win32Window, EveryControlSitsAtItsBoundsWithItsCaption) {
    for (const layout::Control& c : layout::Controls()) {
        SCOPED_TRACE(c.name);
        HWND hwnd = window.control(c.name);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(GetParent(hwnd), window.control(layout::Pages()[static_cast<std::size_t>(c.page)].name));
        if (c.kind == layout::Kind::Label || c.kind == layout::Kind::Button) {
            EXPECT_EQ(TextOf(hwnd), c.caption);
        }
        const RECT r = PlaceOf(hwnd);
        EXPECT_EQ(r.left, scaled(c.bounds.x));
        EXPECT_EQ(r.top, scaled(c.bounds.y));
        if (c.kind == layout::Kind::Label) continue;  // as large as its caption
        EXPECT_EQ((GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0, !c.bounds.hidden());
        if (c.bounds.hidden()) continue;
        EXPECT_EQ(r.right - r.left, scaled(c.bounds.width));
        EXPECT_EQ(r.bottom - r.top, scaled(c.bounds.height));
    }
    RECT client{};
    GetClientRect(window.handle(), &client);
    EXPECT_EQ(client.right, scaled(layout::MainWindow().bounds.width));
    EXPECT_EQ(client.bottom, scaled(layout::MainWindow().bounds.height));
    EXPECT_EQ(TextOf(window.handle()), layout::MainWindow().title);
}

// A labelled control comes right after its label, so that readers which take the name from the
// label before a control find the right one; where the platform answers with a name, it is that.
TEST_F(Win32Window, ControlsAreNamedByTheirCaptionOrTheirLabel) {
    for (const layout::Control& c : layout::Controls()) {
        SCOPED_TRACE(c.name);
        HWND hwnd = window.control(c.name);
        if (c.label) {
            // Behind its label, or behind another control named by the same label.
            HWND before = GetWindow(hwnd, GW_HWNDPREV);
            while (before && before != window.control(c.label) &&
                   (GetWindowLongW(before, GWL_STYLE) & WS_TABSTOP) != 0)
                before = GetWindow(before, GW_HWNDPREV);
            EXPECT_EQ(before, window.control(c.label));
        }
        const std::string name = AccessibleNameOf(hwnd);
        if (name != "<none>" && !c.bounds.hidden()) {
            EXPECT_EQ(name, layout::AccessibleName(c));
        }
    }
    EXPECT_EQ(AccessibleNameOf(window.control("Edit13")), "Login Password :");
}

TEST_F(Win32Window, ButtonsReachTheirHandlerAndTabsShowTheirPage) {
    SendMessageW(window.control("Button17"), BM_CLICK, 0, 0);
    SendMessageW(window.control("Button2"), BM_CLICK, 0, 0);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Button17", "Button2"}));

    EXPECT_TRUE(IsWindowVisible(window.control("TabSheet1")) || !IsWindowVisible(window.handle()));
    window.showPage(layout::Page::Host);
    EXPECT_EQ(GetWindowLongW(window.control("TabSheet3"), GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
    EXPECT_EQ(GetWindowLongW(window.control("TabSheet1"), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(SendMessageW(window.control("PageControl1"), TCM_GETCURSEL, 0, 0), 2);
}

// With QUORVEL_PICTURES naming a folder, each page is saved there as a picture to be set beside
// the Qt window's pictures of the same pages.
TEST_F(Win32Window, PicturesOfThePages) {
    const std::string folder = test::PictureFolder();
    if (folder.empty()) GTEST_SKIP() << "QUORVEL_PICTURES names no folder";
    ShowWindow(window.handle(), SW_SHOW);
    SetForegroundWindow(window.handle());
    for (const layout::Sheet& page : layout::Pages()) {
        window.showPage(page.page);
        test::LetPaint(300);
        test::SavePicture(window.handle(), folder + "\\win32-" + page.name + ".png");
    }
}

}  // namespace
}  // namespace quorvel::win32
