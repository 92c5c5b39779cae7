#pragma once
// Choosing the addons to host and packing them, one ZIP archive each, into the upload folder.
#include <string>

#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

void SyncList(Workspace& ws, Frontend& ui);     // "Sync List" (Button9Click)
struct PackOptions {
    // Archives whose server-list record names the same addon and key, and which still hold the
    // same files intact, stay as they are; otherwise the upload folder is cleaned out first.
    bool keepUnchanged = false;
};
void PackAndCopy(Workspace& ws, Frontend& ui, const PackOptions& options = {});  // "Pack And Copy" (Button11Click)
void ShowFiles(Workspace& ws);                  // "ShowFiles" (Button10Click): empties the upload folder
// The text that finds an entry's file below the game folder: what follows the first "=", or
// else the text from its second character on (a relative addon path without its backslash).
std::string EntryValue(const std::string& entryText);
// Name, as on disk, of the file the entry value names below the game folder; throws the
// file-open error when there is none.
std::string FindAddonFileName(const std::string& gameFolder, const std::string& entryValue);
// Fills ws.ListBox1 with every name in the upload folder (start-up, end of packing).
void RefreshUploadListing(Workspace& ws);

}  // namespace quorvel
