// SPDX-License-Identifier: Apache-2.0
#pragma once
// The network readers the window remembers (window.ini, "recent" in
// [network]: names separated by blanks, newest first), for uhfctl ports.
#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// As many as the window keeps.
inline constexpr std::size_t kRememberedNetworkPortsMost = 8;

// The well-formed network port names in the window's file at path, each
// once, at most as many as the window keeps; none when the file or the
// entry is missing, or when the file is refused (not a regular file, or
// too large: then *refused says why).
std::vector<std::string> RememberedNetworkPorts(const std::string& windowIni,
                                                std::string* refused = nullptr);
// Where the window keeps that file; empty when there is no such folder.
std::string WindowIniPath();

}  // namespace cli
