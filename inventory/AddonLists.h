#pragma once
// The two addon lists a player compares: the local one (from the scan or the list file) and the
// server's (from the server list file). Each is a table with a header row and a count kept as a
// number; front ends show both as they like.
#include <string>

#include "util/Grid.h"

namespace quorvel {

// One listed file: its relative addon path and its addon key.
struct AddonEntry {
    std::string relativePath;
    std::string key;
};

// Rows of (relative addon path, key) from row 1; `listed` is the count last reported.
struct LocalAddonList {
    Grid table{2, 2};
    int listed = 0;
    LocalAddonList() {
        table.setCell(0, 0, "Addon Name");
        table.setCell(1, 0, "CRC key");
    }
};

// Rows of (addon name, key, download name) from row 1; `read` counts the records read.
struct ServerAddonList {
    Grid table{3, 5};
    int read = 0;
    ServerAddonList() {
        table.setCell(0, 0, "Addon Name");
        table.setCell(1, 0, "CRC key");
        table.setCell(2, 0, "Download name");
    }
};

}  // namespace quorvel
