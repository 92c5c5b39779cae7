#pragma once
// The addon scan of the game folder into the local addon table.
#include <functional>

#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

// "Find all .Pbo, .BiSign and .BiKey files " (Button2Click): checks the game folder text in
// ws.edSelected, fills ws.StringGrid1 and ws.Edit1, runs `syncList` ("Sync List"), then shows
// "All files have been listed !". Throws the file-open error when a listed file cannot be read.
struct ScanOptions {
    bool rehash = false;  // read every file again instead of taking unchanged files' keys from the cache
};
void RunAddonScan(Workspace& ws, Frontend& ui, const std::function<void()>& syncList,
                  const ScanOptions& options = {});

}  // namespace quorvel
