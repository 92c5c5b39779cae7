#pragma once
// A bare FTP client for driving the server in tests: it sends exactly the bytes it is given and
// hands back each reply exactly as received (CR LF included). Every wait is bounded.
#include <stdexcept>
#include <string>

#include "tests/support/TestSocket.h"

namespace quorvel::test {

class RawFtp {
public:
    RawFtp(const std::string& host, int port, const std::string& fromHost = {})
        : host_(host), socket_(TestSocket::Connect(host, port, fromHost)) {}

    // True when the server has sent something (or closed) within `ms`.
    bool readable(int ms = kSocketWaitMs) { return socket_.readable(ms); }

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
        if (!socket_.sendAll(bytes)) throw std::runtime_error("send failed");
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
    TestSocket passive() {
        const std::string r = command("EPSV");
        const auto open = r.find("|||");
        if (r.rfind("229 ", 0) != 0 || open == std::string::npos) throw std::runtime_error("EPSV: " + r);
        return TestSocket::Connect(host_, std::stoi(r.substr(open + 3)));
    }

    // True once the server has closed the control connection.
    bool closedByServer() {
        char c;
        while (socket_.readable()) {
            if (socket_.receive(&c, 1) <= 0) return true;
        }
        return false;
    }

private:
    std::string readLine() {
        std::string line;
        while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
            if (!socket_.readable()) return {};
            char c;
            if (socket_.receive(&c, 1) != 1) return {};
            line.push_back(c);
        }
        return line;
    }

    std::string host_;
    TestSocket socket_;
};

}  // namespace quorvel::test
