#pragma once
// Two network namespaces joined by a veth pair, made for one test and removed by the destructor
// on every path: a player's machine and a host's, each with its own address, with nothing of
// the machine's own network touched.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/Process.h"

namespace quorvel::test {

class NamespacePair {
public:
    static constexpr const char* kPlayerAddress = "10.213.0.1";
    static constexpr const char* kHostAddress = "10.213.0.2";

    // Why the pair cannot be made here, or empty when it can.
    static std::string Unavailable() {
        if (::geteuid() != 0) return "needs root to make network namespaces";
        if (Run({"ip", "-V"}).exitCode != 0) return "needs ip (iproute2)";
        if (Run({"nft", "--version"}).exitCode != 0) return "needs nft (nftables)";
        return {};
    }

    NamespacePair() {
        const std::string id = std::to_string(::getpid());
        player = "qv-player-" + id;
        host = "qv-host-" + id;
        try {
            Must({"ip", "netns", "add", player});
            made_.push_back(player);
            Must({"ip", "netns", "add", host});
            made_.push_back(host);
            const std::string playerLink = "qvp" + id, hostLink = "qvh" + id;
            Must({"ip", "link", "add", playerLink, "netns", player, "type", "veth", "peer", "name", hostLink, "netns",
                  host});
            for (const auto& [ns, link, address] : {std::tuple{player, playerLink, kPlayerAddress},
                                                     std::tuple{host, hostLink, kHostAddress}}) {
                Must({"ip", "-n", ns, "addr", "add", std::string(address) + "/24", "dev", link});
                Must({"ip", "-n", ns, "link", "set", link, "up"});
                Must({"ip", "-n", ns, "link", "set", "lo", "up"});
            }
        } catch (...) {
            Remove();
            throw;
        }
    }
    ~NamespacePair() { Remove(); }
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;

    // What a home router does: answers to connections made from inside pass, every connection
    // begun from outside is dropped without a word.
    void dropUnsolicitedInbound(const std::string& ns) {
        Must({"ip", "netns", "exec", ns, "nft", "-f", "-"},
             "table inet router {\n"
             "  chain input {\n"
             "    type filter hook input priority 0; policy drop;\n"
             "    ct state established,related accept\n"
             "    iif lo accept\n"
             "  }\n"
             "}\n");
    }

    // Counts the TCP connections begun towards `port` in namespace `ns` (attempts on a closed
    // port too), as newConnections says.
    void countNewConnections(const std::string& ns, int port) {
        Must({"ip", "netns", "exec", ns, "nft", "-f", "-"},
             "table inet census {\n"
             "  chain input {\n"
             "    type filter hook input priority 0; policy accept;\n"
             "    tcp dport " + std::to_string(port) + " ct state new counter\n"
             "  }\n"
             "}\n");
    }
    int newConnections(const std::string& ns) {
        const RunResult r = Run({"ip", "netns", "exec", ns, "nft", "list", "table", "inet", "census"});
        const auto at = r.out.find("packets ");
        return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 8));
    }

    // Runs `work` on a thread of its own that lives in namespace `ns`: every socket it opens
    // belongs there. Rethrows what `work` throws.
    static void RunInside(const std::string& ns, const std::function<void()>& work) {
        std::exception_ptr failure;
        std::thread inside([&] {
            try {
                const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) throw std::runtime_error("cannot open namespace " + ns);
                const int entered = ::setns(fd, CLONE_NEWNET);
                ::close(fd);
                if (entered != 0) throw std::runtime_error("cannot enter namespace " + ns);
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        inside.join();
        if (failure) std::rethrow_exception(failure);
    }

    std::string player, host;

private:
    static void Must(const std::vector<std::string>& argv, const std::string& input = {}) {
        const RunResult r = Run(argv, {}, std::chrono::seconds(20), input);
        if (r.exitCode != 0) {
            std::string line;
            for (const auto& word : argv) line += word + " ";
            throw std::runtime_error(line + "failed: " + r.err);
        }
    }
    void Remove() {
        for (const auto& ns : made_) {
            // What a host forked for a session may outlive the host: every process still in the
            // namespace goes first. Removing the namespace removes its end of the veth pair.
            const RunResult pids = Run({"ip", "netns", "pids", ns}, {}, std::chrono::seconds(20));
            std::istringstream list(pids.out);
            for (pid_t pid; list >> pid;) ::kill(pid, SIGKILL);
            Run({"ip", "netns", "del", ns}, {}, std::chrono::seconds(20));
        }
        made_.clear();
    }

    std::vector<std::string> made_;
};

}  // namespace quorvel::test
