#include "util/SettingsLocation.h"

#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "util/Paths.h"

namespace quorvel {
namespace {

#ifndef _WIN32
std::string ProgramFolder() {
    const std::string program = ProgramPath();
    return program.substr(0, program.rfind('/'));
}

// The window and the CLI both find their settings through this rule.
TEST(SettingsLocation, NamedByTheEnvironmentElseBesideAWritableProgramElsePerUser) {
    ::setenv("QUORVEL_SETTINGS_FILE", "/somewhere/else.ini", 1);
    const SettingsLocation named = SettingsLocationOf(kWindowSettingsName);
    ::unsetenv("QUORVEL_SETTINGS_FILE");
    EXPECT_EQ(named.file, "/somewhere/else.ini");
    EXPECT_EQ(named.fallback, "");

    EXPECT_EQ(ProgramSettingsName(), "test_util.ini");  // named after the executable
    const std::string beside = JoinPath(ProgramFolder(), kWindowSettingsName);
    if (::access(ProgramFolder().c_str(), W_OK) == 0) {
        const SettingsLocation own = SettingsLocationOf(kWindowSettingsName);
        EXPECT_EQ(own.file, beside);
        EXPECT_EQ(own.fallback, "");
    }

    // A user who cannot write beside the program saves per user and reads the file beside the
    // program until then: checked as an unprivileged user in a child process.
    if (::geteuid() != 0) GTEST_SKIP() << "the folder that cannot be written needs root to arrange";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", "/config-of-nobody", 1);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        if (::access(ProgramFolder().c_str(), W_OK) == 0) ::_exit(3);
        const SettingsLocation perUser = SettingsLocationOf(kWindowSettingsName);
        ::_exit(perUser.file == "/config-of-nobody/quorvel/quorvel.ini" && perUser.fallback == beside ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the program's folder is open to everyone";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace quorvel
