#pragma once
// A bare FTP client for driving the server in tests: it sends exactly the bytes it is given and
// hands back each reply exactly as received (CR LF included). Every wait is bounded.
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "util/UniqueFd.h"

namespace quorvel::test {

inline constexpr int kRawWaitMs = 5000;

// Connects to host:port (numeric IPv4 or IPv6), optionally from a given local IPv4 address.
inline UniqueFd RawConnect(const std::string& host, int port, const std::string& fromHost = {}) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (host.find(':') != std::string::npos) {
        auto& a6 = reinterpret_cast<sockaddr_in6&>(address);
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, host.c_str(), &a6.sin6_addr);
        length = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(address);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a4.sin_addr);
        length = sizeof a4;
    }
    UniqueFd fd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fromHost.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, fromHost.c_str(), &from.sin_addr);
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            throw std::runtime_error("bind to " + fromHost + " failed");
    }
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        throw std::runtime_error("connect to " + host + ":" + std::to_string(port) + " failed");
    return fd;
}

inline bool Readable(int fd, int ms = kRawWaitMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Everything until the peer closes (bounded in time).
inline std::string ReadToEnd(int fd) {
    std::string out;
    char block[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && Readable(fd)) {
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0) break;
        out.append(block, static_cast<std::size_t>(n));
    }
    return out;
}

class RawFtp {
public:
    RawFtp(const std::string& host, int port, const std::string& fromHost = {})
        : host_(host), fd_(RawConnect(host, port, fromHost)) {}

    int fd() const { return fd_.get(); }

    // One whole reply, multi-line replies included; empty when the connection closed first.
    std::string reply() {
        std::string out;
        std::string code;
        while (true) {
            const std::string line = readLine();
            if (line.empty()) return out;
            out += line;
            if (code.empty()) {
                if (line.size() >= 4 && line[3] == ' ') return out;
                code = line.substr(0, 3);
                continue;
            }
            if (line.size() >= 4 && line.compare(0, 3, code) == 0 && line[3] == ' ') return out;
        }
    }

    void sendRaw(const std::string& bytes) {
        if (::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("send failed");
    }

    std::string command(const std::string& line) {
        sendRaw(line + "\r\n");
        return reply();
    }

    void login(const std::string& user = "MyLogin", const std::string& password = "TeaKettles") {
        greeting();
        if (command("USER " + user).rfind("331 ", 0) != 0 || command("PASS " + password).rfind("230 ", 0) != 0)
            throw std::runtime_error("login failed");
    }

    std::string greeting() { return reply(); }

    // EPSV, then a connection to the port it names.
    UniqueFd passive() {
        const std::string r = command("EPSV");
        const auto open = r.find("|||");
        if (r.rfind("229 ", 0) != 0 || open == std::string::npos) throw std::runtime_error("EPSV: " + r);
        return RawConnect(host_, std::stoi(r.substr(open + 3)));
    }

    // True once the server has closed the control connection.
    bool closedByServer() {
        char c;
        while (Readable(fd_.get())) {
            const ssize_t n = ::recv(fd_.get(), &c, 1, 0);
            if (n <= 0) return true;
        }
        return false;
    }

private:
    std::string readLine() {
        std::string line;
        while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
            if (!Readable(fd_.get())) return {};
            char c;
            if (::recv(fd_.get(), &c, 1, 0) != 1) return {};
            line.push_back(c);
        }
        return line;
    }

    std::string host_;
    UniqueFd fd_;
};

}  // namespace quorvel::test
