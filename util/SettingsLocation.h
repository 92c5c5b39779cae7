#pragma once
// Where the settings file lives, decided in one place for the window and the CLI (which keeps
// the hosts that need passive mode in the window's file).
#include <string>

namespace quorvel {

struct SettingsLocation {
    std::string file;      // read and saved
    std::string fallback;  // read instead while `file` does not exist yet; empty: none
};

// The settings file called `fileName`: $QUORVEL_SETTINGS_FILE when set; in the per-user
// configuration folder when the program is installed (the install's metadata lies in the data
// folder beside its bin folder); otherwise beside the executable. When the executable's folder
// cannot be written, the file is saved in the per-user folder and read from there once it
// exists (it holds the newer values); until then the file beside the executable is read.
SettingsLocation SettingsLocationOf(const std::string& fileName);

// The running program's own settings name: its file name with ".ini" for its extension.
std::string ProgramSettingsName();
// The window's settings file, as the CLI finds it.
inline constexpr const char* kWindowSettingsName = "quorvel.ini";

// The running executable, in full.
std::string ProgramPath();
// The program's folder in the user's configuration folder.
std::string UserConfigFolder();
// True when files can be made in `folder`.
bool CanWriteIn(const std::string& folder);

}  // namespace quorvel
