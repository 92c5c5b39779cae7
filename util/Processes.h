#pragma once
// This process and others, the same way on every platform.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

std::int64_t CurrentProcessId();
// True while a process of that number exists (also when it belongs to another user); this
// process counts as running.
bool ProcessRuns(std::int64_t pid);
// The program's arguments after its name, in UTF-8 (Windows hands `argv` over in the ANSI code
// page, which cannot hold every name, so there they are taken from the wide command line).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace quorvel
