// SPDX-License-Identifier: Apache-2.0
#include "cli/remembered_ports.h"

#include <sstream>

#include "port/com_names.h"
#include "port/net_port.h"
#include "port/settings_file.h"

namespace cli {

// Scans the window's settings file for the first recent= line in [network] and lets
// port::RecentNames pick the names that parse as network ports. A file that cannot be read gives
// an empty list, with the reason passed on if the caller supplied a place for it.
std::vector<std::string> RememberedNetworkPorts(const std::string& windowIni,
                                                std::string* refused) {
  std::string why;
  const auto text = port::ReadSettingsFile(windowIni, &why);
  if (!text) {
    if (refused) *refused = why;
    return {};
  }
  std::istringstream file(*text);
  std::string line, section;
  while (std::getline(file, line)) {
    // getline splits at the newline only; a carriage return left behind would keep "[network]"
    // from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      section = line;
      continue;
    }
    if (section != "[network]" || line.rfind("recent=", 0) != 0) continue;
    // Skips the 7 characters of "recent=".
    std::string value = line.substr(7);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return port::RecentNames(value, kRememberedNetworkPortsMost, [](const std::string& name) {
      return port::ParseNetworkName(name).has_value();
    });
  }
  return {};
}

// An empty folder is passed on as it is, since appending to it would name a file in the root
// directory.
std::string WindowIniPath() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? folder : folder + "/window.ini";
}

}  // namespace cli
