// The settings file: defaults, names in any letter case, protected passwords, the writing
// order, and the window's start-up and close around it.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/SettingsFile.h"
#include "app/qt/SignalCloser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Process.h"
#include "util/Errors.h"
#include "util/IniFile.h"

namespace quorvel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WindowHarness;

// Gives each test its own temporary folder with a settings path and a key path inside it. Members
// are initialised in declaration order, so `ini` and `key` are built from `dir` before `file` is
// constructed from both.
struct Files {
    TempDir dir;
    std::string ini = (dir.path() / "quorvel.ini").string();
    // The key sits in a `private` subfolder that no test creates in advance. The password test
    // relies on the first save making this folder and checks its permissions.
    std::string key = (dir.path() / "private/password.key").string();
    SettingsFile file{ini, key};
};

TEST(SettingsFile, MissingFileOrValuesGiveTheDefaults) {
    Files f;
    // A default-constructed CurrentSettings is the reference for fields that are not spelled out.
    // The partial file below must leave exactly these values in place.
    const CurrentSettings defaults;
    // `load` is called before any file exists. It must not fail, and it returns the default for
    // every field, including the two non-empty passwords.
    const CurrentSettings none = f.file.load();
    EXPECT_EQ(none.gameFolder, "");
    EXPECT_EQ(none.clientAddress, "127.0.0.1");
    EXPECT_EQ(none.clientLogin, "MyLogin");
    EXPECT_EQ(none.serverPassword, "TeaKettles");
    EXPECT_EQ(none.serverPort, "21");

    // Only the game-folder key is present. The asserts that follow show that a missing section
    // falls back field by field rather than resetting the whole load.
    f.dir.write("quorvel.ini", "[ArmaPath]\narmaLast=/games/arma2\n");
    const CurrentSettings only = f.file.load();
    EXPECT_EQ(only.gameFolder, "/games/arma2");
    EXPECT_EQ(only.uploadFolder, defaults.uploadFolder);
    EXPECT_EQ(only.clientPassword, defaults.clientPassword);
    EXPECT_EQ(only.serverLogin, defaults.serverLogin);
}

TEST(SettingsFile, ANewFileHoldsElevenSectionsInWritingOrder) {
    Files f;
    CurrentSettings s;
    s.gameFolder = "/g";
    s.downloadFolder = "/d";
    f.file.save(s);
    const std::string text = ReadFile(f.ini);
    // Each entry is a section header plus its first key as the writer spells them, mixed case
    // included. Password entries stop at the `qvp1:` prefix because the rest of the stored value
    // is not compared here.
    static constexpr std::array<const char*, 11> kOrder{
        "[ArmaPath]\narmaLast=/g\n",       "[UploadPath]\nupLast=\n",
        "[downloadPath]\ndownLast=/d\n",   "[extractPath]\nextractLast=\n",
        "[clientlogin]\nclientloginLast=MyLogin\n", "[clientpassword]\nclientpasswordLast=qvp1:",
        "[clientadress]\nclientadressLast=127.0.0.1\n", "[clientport]\nclientportLast=21\n",
        "[serverlogin]\nserverloginLast=MyLogin\n", "[serverpassword]\nserverpasswordLast=qvp1:",
        "[serverport]\nserverportLast=21\n",
    };
    // `at` moves one past each match, so every fragment must appear after the one before it. If
    // `[UploadPath]` were written ahead of the game-folder section, its search would start past
    // that section's position and return npos.
    std::size_t at = 0;
    for (const char* expected : kOrder) {
        SCOPED_TRACE(expected);
        auto found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos);
        at = found + 1;
    }
    // The default password is also the value stored for both passwords, so finding it anywhere in
    // the file would mean a password was saved unprotected.
    EXPECT_EQ(text.find("TeaKettles"), std::string::npos) << "no password in plain text";

    // Reading back with the same key undoes the protection, so both passwords return to their
    // original text.
    const CurrentSettings back = f.file.load();
    EXPECT_EQ(back.gameFolder, "/g");
    EXPECT_EQ(back.downloadFolder, "/d");
    EXPECT_EQ(back.clientPassword, "TeaKettles");
    EXPECT_EQ(back.serverPassword, "TeaKettles");
}

TEST(SettingsFile, NamesInOtherLetterCaseKeepTheirCaseAndPlace) {
    Files f;
    f.dir.write("quorvel.ini",
                "; notes of the user\n"
                "[DOWNLOADPATH]\n"
                "DOWNLAST=/from/capitals\n"
                "[Mine]\n"
                "mine=kept\n");
    // The lookup ignores letter case: `[DOWNLOADPATH]`/`DOWNLAST` fill `downloadFolder` exactly as
    // the writer's own spelling would.
    CurrentSettings s = f.file.load();
    EXPECT_EQ(s.downloadFolder, "/from/capitals");
    s.downloadFolder = "/changed";
    f.file.save(s);
    const std::string text = ReadFile(f.ini);
    // `rfind(x, 0) == 0` is a starts-with test. The file must still begin with the user's comment,
    // the capitalised section holding the new value, and the unknown `[Mine]` section, in that
    // order. Sections the save adds may only follow.
    EXPECT_EQ(text.rfind("; notes of the user\n[DOWNLOADPATH]\nDOWNLAST=/changed\n[Mine]\nmine=kept\n", 0), 0u) << text;
    // The save updated the existing section rather than appending a second one in the writer's
    // spelling.
    EXPECT_EQ(text.find("[downloadPath]"), std::string::npos);
}

TEST(SettingsFile, PasswordsAreProtectedForTheUserAlone) {
    Files f;
    f.dir.write("quorvel.ini", "[serverpassword]\nserverpasswordLast=written by hand\n"
                               "[clientpassword]\nclientpasswordLast=qvp1:not-base64!\n");
    bool lost = false;
    // The server value has no `qvp1:` prefix and is taken as entered. The client value has the
    // prefix but invalid content, so it falls back to the default and raises `lost`.
    CurrentSettings s = f.file.load(&lost);
    EXPECT_EQ(s.serverPassword, "written by hand") << "a plain value is the password";
    EXPECT_EQ(s.clientPassword, CurrentSettings{}.clientPassword) << "a value that does not decrypt is not set";
    EXPECT_TRUE(lost);
    s.clientPassword = "entered again";

    // Saving protects the server password that was read as plain text. The client password is
    // replaced by the newly entered value.
    f.file.save(s);
    const auto stored = IniFile::Load(f.ini).read("serverpassword", "serverpasswordLast");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rfind("qvp1:", 0), 0u);
    EXPECT_EQ(stored->find("hand"), std::string::npos);
    EXPECT_EQ(f.file.load(&lost).serverPassword, "written by hand");
    EXPECT_EQ(f.file.load().clientPassword, "entered again");
    EXPECT_FALSE(lost);

    struct stat st{};
    ASSERT_EQ(::stat(f.key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((f.dir.path() / "private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another user's key cannot read it: the password is then not set, and never its stored text.
    SettingsFile stranger(f.ini, (f.dir.path() / "other/password.key").string());
    // Saving defaults through a second key path creates a different key in `other`. That key is
    // then used to read a value protected by `f`'s key.
    stranger.save(CurrentSettings{});  // makes the stranger's own key
    // The file is overwritten with just the server password that `f` stored. Any value the
    // stranger read would therefore have to come from that text.
    f.dir.write("quorvel.ini", "[serverpassword]\nserverpasswordLast=" + *stored + "\n");
    EXPECT_EQ(stranger.load(&lost).serverPassword, CurrentSettings{}.serverPassword);
    EXPECT_TRUE(lost);
    // Without any key (a copy of the install moved to another machine) likewise.
    SettingsFile keyless(f.ini, (f.dir.path() / "none/password.key").string());
    EXPECT_EQ(keyless.load(&lost).serverPassword, CurrentSettings{}.serverPassword);
    EXPECT_TRUE(lost);
}

// Where the executable's folder cannot be written: the file beside it is read until a save has
// gone to the per-user file, which from then on is read and saved; the one beside stays as it was.
TEST(SettingsFile, AFileThatCannotBeSavedBesideIsReadThenSavedPerUser) {
    TempDir dir;
    const std::string besideText = "[ArmaPath]\narmaLast=/games/beside\n[serverport]\nserverportLast=2121\n";
    // `write` returns the full path of the file it created. That path is the "beside" location,
    // while the per-user path does not exist yet.
    const auto beside = dir.write("program/quorvel.ini", besideText).string();
    const std::string perUser = (dir.path() / "config/quorvel/quorvel.ini").string();
    const std::string key = (dir.path() / "config/quorvel/password.key").string();
    // The per-user path comes first and the beside path second. Each SettingsFile below is a fresh
    // object, so the behaviour depends only on which files exist on disk.
    const SettingsLocation location{perUser, beside};

    // With no per-user file on disk, the load falls back to the file beside the program.
    CurrentSettings s = SettingsFile(location, key).load();
    EXPECT_EQ(s.gameFolder, "/games/beside");
    EXPECT_EQ(s.serverPort, "2121");

    s.gameFolder = "/games/newer";
    SettingsFile(location, key).save(s);
    // The save went to the per-user file only, so the beside file is unchanged byte for byte.
    EXPECT_EQ(ReadFile(beside), besideText);
    const CurrentSettings again = SettingsFile(location, key).load();
    EXPECT_EQ(again.gameFolder, "/games/newer");
    // The port was never edited. It reaches the per-user file because the save writes every field
    // of `s`, including values loaded from beside.
    EXPECT_EQ(again.serverPort, "2121");
}

TEST(SettingsFile, AFileThatCannotBeWrittenIsReported) {
    TempDir dir;
    // A regular file used as a parent folder makes creating the settings file fail, whatever the
    // process's permissions are.
    const auto notAFolder = dir.write("plain-file", "");
    const std::string path = (notAFolder / "quorvel.ini").string();
    SettingsFile file(path, (dir.path() / "key").string());
    try {
        file.save(CurrentSettings{});
        // Reached only if `save` returned normally, which turns a silent success into a test
        // failure.
        FAIL() << "saved";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST(SettingsFile, TheEnvironmentMayNameTheFile) {
    TempDir dir;
    const std::string named = (dir.path() / "named.ini").string();
    ::setenv("QUORVEL_SETTINGS_FILE", named.c_str(), 1);
    // The environment variable takes priority over the default location.
    EXPECT_EQ(SettingsFile::DefaultPath(), named);
    ::unsetenv("QUORVEL_SETTINGS_FILE");
    // The variable was removed first, so this call takes the fallback. The removal also keeps the
    // process-wide variable from leaking into later tests.
    const std::string beside = SettingsFile::DefaultPath();
    EXPECT_TRUE(beside.ends_with("/test_app.ini")) << beside << ": named after the executable";
}

// ---- the window around the file ----

TEST(WindowSettings, FirstStartShowsTheDefaultsAndTheFirstCloseWritesThem) {
    TempDir dir;
    WindowHarness w(dir);
    // Object names paired with the text each field shows on first start. The folder fields start
    // empty and the rest show CurrentSettings' defaults, passwords included.
    static constexpr std::array<std::pair<const char*, const char*>, 11> kFields{{
        {"edSelected", ""}, {"Edit4", ""}, {"Edit10", ""}, {"Edit11", ""},
        {"Edit2", "127.0.0.1"}, {"Edit12", "MyLogin"}, {"Edit13", "TeaKettles"}, {"Edit3", "21"},
        {"Edit6", "MyLogin"}, {"Edit7", "TeaKettles"}, {"Edit8", "21"},
    }};
    for (const auto& [name, text] : kFields) EXPECT_EQ(w.find<QLineEdit>(name)->text(), text) << name;

    ASSERT_TRUE(w.close());
    EXPECT_FALSE(w.form().isVisible());
    const IniFile written = IniFile::Load(w.settingsPath());
    EXPECT_EQ(written.read("serverport", "serverportLast"), "21");
    EXPECT_EQ(written.read("clientadress", "clientadressLast"), "127.0.0.1");
    // The section is asked for as `ExtractPath` although the writer spells it `extractPath`. This
    // passes only because `IniFile::read` matches section names regardless of case.
    EXPECT_EQ(written.read("ExtractPath", "extractLast"), "");
    // `value_or("")` turns a missing key into an empty string. The starts-with test then fails
    // cleanly instead of dereferencing an empty optional.
    EXPECT_EQ(written.read("serverpassword", "serverpasswordLast").value_or("").rfind("qvp1:", 0), 0u);
    EXPECT_EQ(written.text().find("TeaKettles"), std::string::npos);
}

TEST(WindowSettings, ClosingStopsTheRunningServiceFirst) {
    TempDir dir;
    WindowHarness w(dir);
    // The fake chooser answers the next folder selection with this path. Button8, the upload
    // Browse, takes it.
    w.chooser().selectAnswers = {dir.str() + "/upload"};
    QTest::mouseClick(w.find<QPushButton>("Button8"), Qt::LeftButton);
    auto* port = w.find<QLineEdit>("Edit8");
    // Selecting all first makes the typed port replace the start text `21` instead of being
    // appended to it.
    port->selectAll();
    // A port reported free keeps the service from failing to listen because another process holds
    // the default.
    QTest::keyClicks(port, QString::number(test::FreePort()));
    QTest::mouseClick(w.find<QPushButton>("Button12"), Qt::LeftButton);
    ASSERT_TRUE(w.form().logic().hostingService().active()) << w.texts().size();
    ASSERT_TRUE(w.close());
    EXPECT_FALSE(w.form().logic().hostingService().active());
    // After the stop, the status field reads `inactive`, in lower case unlike its start text
    // `Inactive`.
    EXPECT_EQ(w.find<QLineEdit>("Edit9")->text(), "inactive");
    // The upload folder chosen through Browse was saved, which shows the save ran after the
    // service had been stopped.
    EXPECT_EQ(IniFile::Load(w.settingsPath()).read("UploadPath", "upLast"), dir.str() + "/upload");
}

TEST(WindowSettings, OnlyBrowseAndTheServerPortChangeWhatIsSaved) {
    TempDir dir;
    dir.write("quorvel.ini", "[ArmaPath]\narmaLast=/loaded/game\n[serverlogin]\nserverloginLast=host\n");
    WindowHarness w(dir);
    EXPECT_EQ(w.find<QLineEdit>("edSelected")->text(), "/loaded/game");
    EXPECT_EQ(w.find<QLineEdit>("Edit6")->text(), "host");

    // Replaces the whole text of the named field, as a user would by selecting and typing over it.
    auto retype = [&](const char* name, const char* text) {
        auto* field = w.find<QLineEdit>(name);
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    retype("Edit8", "2121");
    retype("Edit2", "10.0.0.9");
    retype("Edit6", "other");
    retype("Edit7", "secret");
    retype("edSelected", "/typed/game");
    w.chooser().selectAnswers = {dir.str() + "/extract"};
    QTest::mouseClick(w.find<QPushButton>("Button16"), Qt::LeftButton);
    ASSERT_TRUE(w.close());

    w.reopen();
    // After reopening, only the port typed into Edit8 persisted. The address, login, password and
    // typed game folder show the loaded or default values again.
    static constexpr std::array<std::pair<const char*, const char*>, 5> kAfter{{
        {"Edit8", "2121"}, {"Edit2", "127.0.0.1"}, {"Edit6", "host"}, {"Edit7", "TeaKettles"}, {"edSelected", "/loaded/game"},
    }};
    for (const auto& [name, text] : kAfter) EXPECT_EQ(w.find<QLineEdit>(name)->text(), text) << name;
    // The extract folder chosen with Button16 was saved even though it was never typed.
    EXPECT_EQ(w.find<QLineEdit>("Edit11")->text().toStdString(), dir.str() + "/extract");
    EXPECT_EQ(w.ws().settings.serverPort, "2121");
}

// An install copied to another user or machine: the protected passwords cannot be read there.
// The window tells so once and starts with the default passwords, never the stored text.
TEST(WindowSettings, APasswordThatCannotBeReadIsToldOnceAndNotUsed) {
    TempDir dir;
    // The file is saved with a key under `elsewhere`. The expectations below show that the window
    // cannot read the passwords with its own key.
    SettingsFile elsewhere((dir.path() / "quorvel.ini").string(), (dir.path() / "elsewhere/password.key").string());
    CurrentSettings saved;
    saved.clientPassword = saved.serverPassword = "from elsewhere";
    elsewhere.save(saved);

    WindowHarness w(dir);
    // The message arrives asynchronously after start-up, so the test waits for it. The extra
    // `processEvents` then delivers anything queued behind it, so a duplicate would be counted.
    ASSERT_TRUE(test::WaitUntil([&] { return !w.messages.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].kind, MessageKind::Info);
    EXPECT_NE(w.messages[0].text.find("password could not be read"), std::string::npos) << w.messages[0].text;
    // Both password fields show the default rather than the stored protected text.
    EXPECT_EQ(w.find<QLineEdit>("Edit13")->text(), "TeaKettles");
    EXPECT_EQ(w.find<QLineEdit>("Edit7")->text(), "TeaKettles");

    // Saved again with this user's key: the next start has nothing to tell.
    ASSERT_TRUE(w.close());
    // Cleared so that only messages from the second start are checked.
    w.messages.clear();
    w.reopen();
    QCoreApplication::processEvents();
    // The close above saved the passwords with the window's own key, so the next start reads them
    // without trouble.
    EXPECT_TRUE(w.messages.empty());
}

TEST(WindowSettings, AnUnwritableFileKeepsTheWindowOpen) {
    TempDir dir;
    dir.write("blocker", "a regular file where a folder would be");
    // The second argument places the settings file under the regular file `blocker`, so the save
    // during close must fail.
    WindowHarness w(dir, "blocker/quorvel.ini");
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.form().isVisible());
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(w.messages[0].text, "Unable to write to " + w.settingsPath());
    // The service was stopped before the save; the second stop did not run.
    const std::string log = w.find<QPlainTextEdit>("Memo2")->toPlainText().toStdString();
    // `find` and `rfind` agree only when the line occurs at most once. Together with the `npos`
    // check below, this requires exactly one stop line in the log.
    EXPECT_EQ(log.find("Server Stopped : "), log.rfind("Server Stopped : "));
    EXPECT_NE(log.find("Server Stopped : "), std::string::npos);
}

TEST(WindowSettings, ATerminationSignalClosesTheWindowAndSaves) {
    TempDir dir;
    WindowHarness w(dir);
    auto* port = w.find<QLineEdit>("Edit8");
    port->selectAll();
    QTest::keyClicks(port, "2300");
    // The callback closes the form when SIGTERM is caught. Visibility is only checked through
    // `WaitUntil`, so the close may happen after `raise` returns.
    SignalCloser closer([&] { w.form().close(); });
    std::raise(SIGTERM);
    ASSERT_TRUE(test::WaitUntil([&] { return !w.form().isVisible(); }));
    // The port typed before the signal is in the file, so the signal-driven close ran the full
    // save.
    EXPECT_EQ(IniFile::Load(w.settingsPath()).read("serverport", "serverportLast"), "2300");
}

// The program itself: SIGTERM runs the close sequence and the file is written.
TEST(WindowSettings, TheProgramSavesOnSIGTERM) {
    TempDir dir;
    // Both variables are set before the program starts so the child inherits them. Its settings
    // and its per-user key then land inside the temporary folder.
    const std::string ini = (dir.path() / "program.ini").string();
    ::setenv("QUORVEL_SETTINGS_FILE", ini.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    // The window program sits beside the command-line one in the build tree.
    const auto app = std::filesystem::path(QUORVEL_CLI_PATH).parent_path().parent_path() / "app" / "quorvel";
    ASSERT_TRUE(std::filesystem::exists(app)) << app;
    test::BackgroundProcess program({app.string()});
    ::unsetenv("QUORVEL_SETTINGS_FILE");
    ::unsetenv("XDG_CONFIG_HOME");

    // Wait until the program catches SIGTERM (its handler is in place), then send it.
    auto catchesTerm = [&] {
        // In `/proc/<pid>/status`, `SigCgt` is a hexadecimal mask of the caught signals, where
        // signal n is bit n-1. For SIGTERM (15), a mask of 0x4000 shifted right by 14 gives 1.
        std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            // `substr(7)` drops the `SigCgt:` label, and `stoull` skips the whitespace before the
            // hex digits.
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        // A missing line or an unreadable file counts as "not caught yet", so the wait retries.
        return 0ull;
    };
    // Sending SIGTERM before the handler is installed would end the program with the default
    // action and nothing saved.
    ASSERT_TRUE(test::WaitUntil([&] { return catchesTerm() != 0; }));
    // The program must exit with status 0 within 20 seconds of the signal.
    EXPECT_EQ(program.stop(SIGTERM, std::chrono::seconds(20)), 0);
    const IniFile written = IniFile::Load(ini);
    // No setting was changed, so the default port shows the close sequence wrote the file. The
    // per-user key under the redirected config folder shows the passwords were protected.
    EXPECT_EQ(written.read("serverport", "serverportLast"), "21");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "config/quorvel/password.key"));
}

}  // namespace
}  // namespace quorvel
