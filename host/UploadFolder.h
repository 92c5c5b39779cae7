#pragma once
// Choosing the addons to host and packing them, one ZIP archive each, into the upload folder.
#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

void SyncList(Workspace& ws, Frontend& ui);     // "Sync List" (Button9Click)
void PackAndCopy(Workspace& ws, Frontend& ui);  // "Pack And Copy" (Button11Click)
void ShowFiles(Workspace& ws);                  // "ShowFiles" (Button10Click): empties the upload folder
// Fills ws.ListBox1 with every name in the upload folder (start-up, end of packing).
void RefreshUploadListing(Workspace& ws);

}  // namespace quorvel
