/*
 * Counts connections and failed logins per client address under one mutex, so calls from any
 * connection's thread are serialised. admit and release bracket each connection, while failedLogin
 * and goodLogin track failures between good logins. An entry leaves the map in release once both
 * its counts are zero, or in failedLogin, which drops every entry without connections once
 * kMaxRemembered are kept.
 */
#include "ftp/server/AddressBook.h"

namespace quorvel::ftpserver {

bool AddressBook::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[address];
    // Both caps are checked before anything is counted, so a refusal leaves total_ and the entry's
    // count unchanged; with maxPerAddress 2, a third connection from one address is refused.
    if (total_ >= maxConnections_ || entry.connections >= maxPerAddress_) return false;
    ++entry.connections;
    ++total_;
    return true;
}

void AddressBook::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(address);
    // A release with no matching admit (an unknown address or a zero count) changes nothing, so
    // total_ never wraps below zero.
    if (found == entries_.end() || found->second.connections == 0) return;
    --found->second.connections;
    --total_;
    // An address without connections is forgotten unless its failures still count.
    if (found->second.connections == 0 && found->second.failures == 0) entries_.erase(found);
}

std::size_t AddressBook::connections() const {
    std::lock_guard lock(mutex_);
    return total_;
}

int AddressBook::failedLogin(const std::string& address) {
    std::lock_guard lock(mutex_);
    // Failures of addresses that left are forgotten once too many are kept.
    if (entries_.size() >= kMaxRemembered) std::erase_if(entries_, [](const auto& e) { return e.second.connections == 0; });
    // A new address gets zero failures from operator[], so its first failure returns 1.
    return ++entries_[address].failures;
}

void AddressBook::goodLogin(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(address);
    // Only the failure count is reset; an unknown address is not added.
    if (found != entries_.end()) found->second.failures = 0;
}

}  // namespace quorvel::ftpserver
