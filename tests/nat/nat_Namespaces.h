#pragma once
// Two network namespaces joined by a veth pair, made for one test and removed by the destructor
// on every path: a player's machine and a host's, each with its own address, with nothing of
// the machine's own network touched.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <exception>
#include <functional>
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
        // Removing a namespace removes its end of the veth pair, and so the pair.
        for (const auto& ns : made_) Run({"ip", "netns", "del", ns}, {}, std::chrono::seconds(20));
        made_.clear();
    }

    std::vector<std::string> made_;
};

}  // namespace quorvel::test
