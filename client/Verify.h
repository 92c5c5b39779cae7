#pragma once
// Checking what extraction delivered: every addon file the server list names is hashed where it
// landed below the extract folder and compared with the host's addon key.
#include <string>
#include <vector>

#include "inventory/AddonLists.h"
#include "util/Outcome.h"

namespace quorvel {

// Where the addon file `addonName` (a listed name such as "\AddOns\a.pbo") lands below
// `extractFolder`; empty for a name that would leave the folder.
std::string LandedPath(const std::string& extractFolder, const std::string& addonName);

// The addon files of the server rows whose download name is `downloadName`, each checked where
// it landed: one failure per file that is missing or whose content differs from the host's key
// ("Verify failed : <addon name> from <download name>", with the cause). Empty when all match.
std::vector<Outcome> VerifyItem(const ServerAddonList& server, const std::string& downloadName,
                                const std::string& extractFolder);

}  // namespace quorvel
