#pragma once
// The eleven current settings. Ports are held as text and turned into numbers where used.
#include <string>

namespace quorvel {

struct CurrentSettings {
    std::string gameFolder;
    std::string uploadFolder;
    std::string downloadFolder;
    std::string extractFolder;
    std::string clientLogin = "MyLogin";
    std::string clientPassword = "TeaKettles";
    std::string clientPort = "21";
    std::string clientAddress = "127.0.0.1";
    std::string serverPassword = "TeaKettles";
    std::string serverPort = "21";
    std::string serverLogin = "MyLogin";
};

}  // namespace quorvel
