#pragma once
// Hosts that could not reach the player in active mode, remembered by address and port in a
// section of their own of the settings file, so that the window and the CLI both start passive
// with them the next time instead of waiting out the data-connection limit again.
#include <string>

namespace quorvel {

class PassiveHosts {
public:
    // `settingsFile` empty: nothing is read or remembered.
    explicit PassiveHosts(std::string settingsFile = {}) : file_(std::move(settingsFile)) {}

    bool needed(const std::string& host, int port) const;
    // Adds the host to the section; false when the file could not be written (the run goes on).
    bool remember(const std::string& host, int port) const;

    // The window's settings file, where the window saves it (SettingsLocationOf).
    static std::string SharedSettingsFile();

private:
    std::string file_;
};

}  // namespace quorvel
