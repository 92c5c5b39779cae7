#pragma once
// What the server keeps per client address across connections: how many connections each
// holds, and its failed logins since the last good one. Shared by every connection.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace quorvel::ftpserver {

class AddressBook {
public:
    AddressBook(std::size_t maxConnections, std::size_t maxPerAddress)
        : maxConnections_(maxConnections), maxPerAddress_(maxPerAddress) {}

    // Counts a new connection from `address`; false (and nothing counted) beyond a cap.
    bool admit(const std::string& address);
    void release(const std::string& address);
    std::size_t connections() const;

    // One more failed login from `address`: the failures since its last good login.
    int failedLogin(const std::string& address);
    void goodLogin(const std::string& address);

private:
    static constexpr std::size_t kMaxRemembered = 10'000;
    struct Entry {
        std::size_t connections = 0;
        int failures = 0;
    };
    std::size_t maxConnections_, maxPerAddress_;
    mutable std::mutex mutex_;
    std::size_t total_ = 0;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace quorvel::ftpserver
