#pragma once
// Listings: the items a handler adds, and the three forms the server sends them in
// (long "ls -l" lines, bare names, and fact lines).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "util/DateTime.h"

namespace quorvel::ftpserver {

enum class ItemType { File, Folder };

struct ListingItem {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t blocks = 0;
    DateTime modified = 0, created = 0, lastAccess = 0;  // UTC
    std::uint32_t attributes = 0;
    ItemType type = ItemType::File;
    std::string ownerPermissions = "---", groupPermissions = "---", otherPermissions = "---";
};

struct Listing {
    std::vector<ListingItem> items;
    std::string switches;  // single letters: l, a, T, s

    bool hasSwitch(char letter) const { return switches.find(letter) != std::string::npos; }
    void addSwitch(char letter) {
        if (!hasSwitch(letter)) switches.push_back(letter);
    }
};

// The facts that MLST and MLSD report, as OPTS MLST chooses them.
struct MlstFacts {
    bool size = true, type = true, modify = true;
};

// "total N", then one line per entry sorted by name; "." and ".." only with the switch "a".
// Times are shown in the server's local time; `now` decides between "hh:nn" and the year.
std::vector<std::string> FormatLongListing(const Listing& listing, std::time_t now);
// The names alone, same order and filter.
std::vector<std::string> FormatShortListing(const Listing& listing);
// "size=...;type=...;modify=...; name"
std::string FormatFactLine(const ListingItem& item, const MlstFacts& facts);

}  // namespace quorvel::ftpserver
