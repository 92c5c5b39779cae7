#pragma once
// The mismatch list and what is done with it: bulk download, extraction, removal.
#include <cstddef>

#include "client/ClientSession.h"
#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

void ShowDiff(Workspace& ws, Frontend& ui);                                  // Button20Click
void DownloadTheZips(Workspace& ws, Frontend& ui, ClientSession& session);   // Button21Click
// Returns the number of items of which an entry was not extracted (each named in the client log).
std::size_t ExtractTheZips(Workspace& ws, Frontend& ui);                     // Button22Click
void RemoveZipFiles(Workspace& ws);                                          // Button7Click

}  // namespace quorvel
