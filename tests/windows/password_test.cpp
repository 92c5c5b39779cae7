// Passwords in the settings file on Windows: protected for this user by the platform, opened
// again by the same user, and nothing at all for a value this user cannot open.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/PasswordVault.h"
#include "app/SettingsFile.h"
#include "tests/support/TempDir.h"
#include "util/IniFile.h"

namespace quorvel {
namespace {

TEST(WindowsPasswordVault, ProtectedPasswordsComeBackForTheSameUser) {
    const PasswordVault vault;
    const std::array<std::string, 4> passwords{"TeaKettles", "", "pässwörd mit Ümlauten", std::string(300, 'x') + "=;[]"};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const std::string stored = vault.protect(password);
        EXPECT_EQ(stored.rfind("qvw1:", 0), 0u);
        if (!password.empty()) {
            EXPECT_EQ(stored.find(password), std::string::npos);
        }
        EXPECT_EQ(vault.reveal(stored), password);
    }
    EXPECT_NE(vault.protect("same"), vault.protect("same"));  // salted each time
}

TEST(WindowsPasswordVault, ValuesThisUserCannotOpenAreNoPassword) {
    const PasswordVault vault;
    std::string tampered = vault.protect("TeaKettles");
    // A character in the middle of the blob changed, as another user's or machine's blob differs.
    char& c = tampered[tampered.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string stored;
    };
    const std::array cases{
        Case{"another user's or machine's blob", tampered},
        Case{"random bytes", "qvw1:3q2+7w" + std::string(58, 'A')},
        Case{"not base64", "qvw1:not-base64!"},
        Case{"nothing after the marker", "qvw1:"},
        Case{"protected on POSIX", "qvp1:" + std::string(48, 'A')},
    };
    for (const auto& [what, stored] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(vault.reveal(stored), std::nullopt);
    }
    EXPECT_EQ(vault.reveal("written by hand"), "written by hand");
}

TEST(WindowsPasswordVault, SettingsFileKeepsPasswordsProtected) {
    const test::TempDir dir;
    const std::string ini = (dir.path() / "quorvel.ini").string();
    const SettingsFile file(ini);
    CurrentSettings settings;
    settings.clientPassword = "client secret";
    settings.serverPassword = "server secret";
    settings.gameFolder = "C:\\Games\\Arma 2";
    file.save(settings);

    const IniFile written = IniFile::Load(ini);
    EXPECT_EQ(written.read("clientpassword", "clientpasswordLast").value_or("").rfind("qvw1:", 0), 0u);
    EXPECT_EQ(written.read("serverpassword", "serverpasswordLast").value_or("").rfind("qvw1:", 0), 0u);
    EXPECT_EQ(test::ReadFile(ini).find("secret"), std::string::npos);

    bool lost = true;
    const CurrentSettings loaded = file.load(&lost);
    EXPECT_FALSE(lost);
    EXPECT_EQ(loaded.clientPassword, "client secret");
    EXPECT_EQ(loaded.serverPassword, "server secret");
    EXPECT_EQ(loaded.gameFolder, "C:\\Games\\Arma 2");

    // A password this user cannot open keeps its default, and the loss is told.
    IniFile damaged = IniFile::Load(ini);
    damaged.write("serverpassword", "serverpasswordLast", "qvw1:AAAA");
    damaged.save(ini);
    const CurrentSettings partly = file.load(&lost);
    EXPECT_TRUE(lost);
    EXPECT_EQ(partly.serverPassword, CurrentSettings().serverPassword);
    EXPECT_EQ(partly.clientPassword, "client secret");
}

}  // namespace
}  // namespace quorvel
