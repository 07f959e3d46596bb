#pragma once
// uhfctl's GS1 commands: decode, tid, and epc --decode.
#include <vector>

#include "cli/command_line.h"
#include "cli/context.h"

namespace cli {

// Their command-line syntax, joined to Commands().
std::vector<CommandSyntax> Gs1Commands();

// Whether the line is one of them.
bool IsGs1Command(const CommandLine& line);
Preparation PrepareGs1Command(const CommandLine& line);

}  // namespace cli
