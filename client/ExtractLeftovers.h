#pragma once
// Temporary files of extraction: each entry is written beside its destination under a hidden
// name that holds the writing process's id, so that a later run can tell the files of a run
// that was killed from those of a run still going on, and remove them.
#include <string>
#include <string_view>

namespace quorvel {

// The mkstemp template for a temporary file in `folder`: "<folder>/.extract-<pid>-XXXXXX".
std::string ExtractTemporaryTemplate(const std::string& folder);

// True for a name made from that template by a process that no longer runs.
bool IsLeftoverOfEndedRun(std::string_view name);

// Removes such files below `folder`; links are not followed (a link may lead anywhere).
void RemoveExtractLeftovers(const std::string& folder);
// Removes such files in `folder` itself: for a folder reached through a link.
void RemoveExtractLeftoversIn(const std::string& folder);

}  // namespace quorvel
