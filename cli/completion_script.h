// SPDX-License-Identifier: Apache-2.0
#pragma once
// The completion scripts' tables, made from uhfctl's declarations: the
// commands, each one's options, what each option's value is (a port, a
// file, one of some words, free text) and the words each argument takes.
#include <string>

#include "cli/command_table.h"

namespace cli {

// Shell functions and variables for packaging/completion/uhfctl.bash.in.
std::string BashDeclarations(const DeclaredLine& declared);
// The _uhfctl function's tables for packaging/completion/_uhfctl.in.
std::string ZshDeclarations(const DeclaredLine& declared);

}  // namespace cli
