// The Win32 window driven as a user drives it, every button pressed through the window's own
// message path: the host chooses a game folder, scans, saves the list, chooses an upload folder,
// packs and starts the server; a second window, the player, connects and retrieves the server
// list. With QUORVEL_JOURNEY_DIR naming a folder (see window_journey.sh), the journey works there
// and a Linux client fetches the server list from the running host as well. With
// QUORVEL_PICTURES naming a folder, the four pages are saved there as pictures and the controls'
// places as a table, compared with the Qt window's table when that is there.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/win32/Win32FolderChooser.h"
#include "app/win32/Win32Form.h"
#include "inventory/ListFiles.h"
#include "tests/support/TempDir.h"
#include "tests/windows/ListViewText.h"
#include "tests/windows/WindowPicture.h"
#include "util/FsPath.h"
#include "util/IniFile.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {
namespace {

namespace fs = std::filesystem;

// The folder choosers answer as the user would, in turn; a folder typed that does not exist is
// made after the user's yes, as the platform's chooser does.
class ScriptedChooser : public FolderChooser {
public:
    ScriptedChooser(std::deque<std::string>& browse, std::deque<std::string>& select) : browse_(browse), select_(select) {}
    std::string browseForFolder(const std::string&) override { return Next(browse_).value_or(""); }
    bool selectDirectory(std::string& path) override {
        auto next = Next(select_);
        if (!next || !AcceptChosenFolder(*next, [](const std::string&) { return true; })) return false;
        path = *next;
        return true;
    }

private:
    static std::optional<std::string> Next(std::deque<std::string>& answers) {
        if (answers.empty()) return std::nullopt;
        std::string next = answers.front();
        answers.pop_front();
        return next;
    }
    std::deque<std::string>& browse_;
    std::deque<std::string>& select_;
};

// One window with a user in front of it: buttons pressed, fields typed into, message boxes read.
class User {
public:
    explicit User(const fs::path& settings)
        : form(GetModuleHandleW(nullptr), Utf8Of(settings), std::make_unique<ScriptedChooser>(browse, select)) {
        form.shell().setPresenter([this](MessageKind, const std::string& text) { messages.push_back(text); });
        ShowWindow(form.window().handle(), SW_SHOWNOACTIVATE);
    }
    HWND control(std::string_view name) { return form.window().control(name); }
    void click(std::string_view button) { SendMessageW(control(button), BM_CLICK, 0, 0); }
    void type(std::string_view field, const std::string& text) {
        SetWindowTextW(control(field), win::Widen(text).c_str());
    }
    std::string text(std::string_view name) { return TextOf(control(name)); }
    int rows(std::string_view list) { return test::ListRows(control(list)); }
    std::string cell(std::string_view list, int row, int column) { return test::ListCellText(control(list), row, column); }
    void tickAll(std::string_view list) {
        LVITEMW state{};
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageW(control(list), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    }
    std::vector<std::string> takeMessages() { return std::exchange(messages, {}); }

    std::deque<std::string> browse, select;
    std::vector<std::string> messages;
    Win32Form form;
};

int FreePort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int size = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(s);
    WSACleanup();
    return ntohs(address.sin_port);
}

// The Linux peer's answer: its done file, waited for while the window goes on handling events.
std::optional<std::string> AwaitPeer(const fs::path& done, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (fs::exists(done)) {
            test::LetPaint(100);  // the peer writes the file whole before it renames it in place
            std::ifstream in(done);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        test::LetPaint(100);
    }
    return std::nullopt;
}

// "name x y width height" at 96 DPI inside the control's page; a label's size follows its font.
std::map<std::string, std::vector<int>> Places(MainWindow& window) {
    std::map<std::string, std::vector<int>> places;
    for (const layout::Control& c : layout::Controls()) {
        if (c.kind != layout::Kind::Label && c.bounds.hidden()) continue;
        HWND hwnd = window.control(c.name);
        RECT r{};
        GetWindowRect(hwnd, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        const auto unscaled = [&](LONG v) { return MulDiv(v, 96, window.dpi()); };
        places[c.name] = {unscaled(r.left), unscaled(r.top), unscaled(r.right - r.left), unscaled(r.bottom - r.top)};
    }
    return places;
}

std::map<std::string, std::vector<int>> ReadPlaces(const fs::path& file) {
    std::map<std::string, std::vector<int>> places;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::vector<int> box(4);
        if (fields >> name >> box[0] >> box[1] >> box[2] >> box[3]) places[name] = box;
    }
    return places;
}

void PicturesAndPlaces(MainWindow& window, const fs::path& folder) {
    fs::create_directories(folder);
    SetForegroundWindow(window.handle());
    for (const layout::Sheet& page : layout::Pages()) {
        window.showPage(page.page);
        test::LetPaint(300);
        test::SavePicture(window.handle(), Utf8Of(folder / ("win32-journey-" + std::string(page.name) + ".png")));
    }
    const auto places = Places(window);
    std::ofstream out(folder / "win32-places.txt");
    for (const auto& [name, box] : places) out << name << ' ' << box[0] << ' ' << box[1] << ' ' << box[2] << ' ' << box[3] << '\n';
    // The Qt window's table, when its tests have written one: every control at the same place.
    const auto qt = ReadPlaces(folder / "qt-places.txt");
    if (qt.empty()) return;
    for (const auto& [name, box] : places) {
        SCOPED_TRACE(name);
        const auto other = qt.find(name);
        ASSERT_NE(other, qt.end());
        const bool label = layout::ControlNamed(name).kind == layout::Kind::Label;
        EXPECT_EQ(std::vector<int>(box.begin(), box.begin() + (label ? 2 : 4)),
                  std::vector<int>(other->second.begin(), other->second.begin() + (label ? 2 : 4)));
    }
}

class Win32Journey : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(Win32Journey, HostScansPacksAndServesAndThePlayerRetrievesTheList) {
    const char* peerDir = std::getenv("QUORVEL_JOURNEY_DIR");
    const test::TempDir temp;
    const fs::path root = peerDir && *peerDir ? fs::path(win::Widen(peerDir)) : temp.path();
    const fs::path game = root / "game", upload = root / "upload", work = root / "work";
    struct Addon {
        const char* path;
        const char* content;
    };
    const std::vector<Addon> addons{
        {"AddOns/a.pbo", "alpha"},
        {"AddOns/b.pbo.bisign", "bravo"},
        {"@Мод/addons/ä ö.pbo", "charlie"},
        {"keys/k.bikey", "kilo"},
    };
    test::WriteFile(game / "arma2.exe", "game");
    for (const auto& [path, content] : addons) test::WriteFile(game / fs::path(win::Widen(path)), content);
    for (const fs::path& folder : {work, root / "host", root / "player"}) fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(work);  // where the list is saved

    {
        User host(root / "host/quorvel.ini");
        // Choose the game folder and scan it.
        host.browse = {Utf8Of(game)};
        host.click("Button1");
        EXPECT_EQ(host.text("edSelected"), Utf8Of(game));
        host.click("Button2");
        EXPECT_EQ(host.takeMessages(), std::vector<std::string>{"All files have been listed !"});
        ASSERT_EQ(host.rows("StringGrid1"), static_cast<int>(addons.size()));
        EXPECT_EQ(host.text("Edit1"), std::to_string(addons.size()));
        std::vector<std::string> shown;
        for (int row = 0; row < host.rows("StringGrid1"); ++row) shown.push_back(host.cell("StringGrid1", row, 0));
        EXPECT_NE(std::find(shown.begin(), shown.end(), "\\@Мод\\addons\\ä ö.pbo"), shown.end());

        // Save the list: one record per row of the table, in the current folder.
        host.click("Button4");
        EXPECT_EQ(host.takeMessages(), std::vector<std::string>{"File has been saved"});
        const auto saved = ReadListFile(Utf8Of(work / kLocalListFile));
        ASSERT_GE(saved.size(), addons.size());
        for (std::size_t i = 0; i < addons.size(); ++i) EXPECT_EQ(saved[i].AddonName, shown[i]);

        // Choose the upload folder, pack every addon and start the server.
        host.tickAll("CheckListBox2");
        host.select = {Utf8Of(upload)};
        host.click("Button8");
        EXPECT_EQ(host.text("Edit4"), Utf8Of(upload));
        host.click("Button11");
        EXPECT_EQ(host.takeMessages(), (std::vector<std::string>{"All files packed and moved to the upload folder !",
                                                                 "The serverlist File has been saved to the upload folder"}));
        EXPECT_EQ(host.text("Edit14"), std::to_string(addons.size()));
        const int port = FreePort();
        host.type("Edit8", std::to_string(port));
        host.click("Button12");
        EXPECT_EQ(host.takeMessages(), std::vector<std::string>{});
        ASSERT_EQ(host.text("Edit9"), "activated");
        ASSERT_TRUE(fs::exists(upload / kServerListFile));

        // A player's window, over a game folder that holds one of the addons, connects and
        // retrieves the server list; the other addons are missing.
        {
            test::WriteFile(root / "player/game/arma2.exe", "game");
            test::WriteFile(root / "player/game/AddOns/a.pbo", "alpha");
            User player(root / "player/quorvel.ini");
            player.type("edSelected", Utf8Of(root / "player/game"));
            player.click("Button2");
            player.select = {Utf8Of(root / "player/download")};
            player.click("Button15");
            player.type("Edit3", std::to_string(port));
            player.click("Button5");
            player.click("Button6");
            EXPECT_EQ(player.rows("StringGrid2"), static_cast<int>(addons.size()));
            EXPECT_TRUE(fs::exists(root / "player/download" / kServerListFile));
            EXPECT_NE(player.text("Memo3").find("connected to server"), std::string::npos) << player.text("Memo3");
            EXPECT_EQ(player.takeMessages(), std::vector<std::string>{"All files have been listed !"});
            EXPECT_EQ(player.rows("CheckListBox1"), static_cast<int>(addons.size()) - 1);
        }

        // A Linux client fetches the server list from the running host.
        if (peerDir && *peerDir) {
            std::ofstream(root / "ready.tmp") << port << '\n';
            fs::rename(root / "ready.tmp", root / "ready");
            const auto answer = AwaitPeer(root / "done", 180);
            ASSERT_TRUE(answer) << "the Linux client did not answer";
            EXPECT_EQ(answer->substr(0, 4), "PASS") << *answer;
        }
        EXPECT_NE(host.text("Memo2").find("Sombody Connect : "), std::string::npos) << host.text("Memo2");

        if (const std::string pictures = test::PictureFolder(); !pictures.empty())
            PicturesAndPlaces(host.form.window(), fs::path(win::Widen(pictures)));

        // Closing runs the close sequence: the server stops and the settings are written.
        SendMessageW(host.form.window().handle(), WM_CLOSE, 0, 0);
        test::LetPaint(100);
        EXPECT_EQ(host.form.window().handle(), nullptr);
        const IniFile settings = IniFile::Load(Utf8Of(root / "host/quorvel.ini"));
        EXPECT_EQ(settings.read("UploadPath", "upLast"), Utf8Of(upload));
        EXPECT_EQ(settings.read("serverport", "serverportLast"), std::to_string(port));
        EXPECT_EQ(settings.read("serverpassword", "serverpasswordLast").value_or("").rfind("qvw1:", 0), 0u);
    }
    fs::current_path(before);
}

// Closing the window while a scan runs: the close sequence runs at once (settings written), the
// window hides, the scan stops without its message, and the window goes once the scan returned.
TEST_F(Win32Journey, ClosingDuringAScanEndsTheScanThenTheWindow) {
    const test::TempDir dir;
    test::WriteFile(dir.path() / "game/arma2.exe", "game");
    for (int i = 0; i < 300; ++i) test::WriteFile(dir.path() / "game/AddOns" / ("a" + std::to_string(i) + ".pbo"), std::to_string(i));
    User user(dir.path() / "quorvel.ini");
    user.type("edSelected", Utf8Of(dir.path() / "game"));
    // The close waits in the queue; the scan's own loop, which keeps the window going while the
    // files are read, is the first to handle it.
    PostMessageW(user.form.window().handle(), WM_CLOSE, 0, 0);
    user.click("Button2");
    EXPECT_EQ(user.takeMessages(), std::vector<std::string>{}) << "a stopped scan says nothing";
    EXPECT_TRUE(fs::exists(dir.path() / "quorvel.ini")) << "the close sequence wrote the settings";
    ASSERT_NE(user.form.window().handle(), nullptr) << "the window goes only once the click has returned";
    EXPECT_FALSE(IsWindowVisible(user.form.window().handle()));
    test::LetPaint(100);
    EXPECT_EQ(user.form.window().handle(), nullptr);
}

}  // namespace
}  // namespace quorvel::win32
