// SPDX-License-Identifier: Apache-2.0
#pragma once
// The network readers the window remembers (window.ini, "recent" in
// [network]: names separated by blanks, newest first), for uhfctl ports.
#include <string>
#include <vector>

namespace cli {

// The well-formed network port names in the window's file at path; none
// when the file or the entry is missing.
std::vector<std::string> RememberedNetworkPorts(const std::string& windowIni);
// Where the window keeps that file; empty when there is no such folder.
std::string WindowIniPath();

}  // namespace cli
