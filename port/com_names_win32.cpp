// SPDX-License-Identifier: Apache-2.0
// COM naming on Windows: the system's own names, no links folder.
#include "port/com_names.h"

#include <cstdlib>

namespace port {

// COM1..COM9 have plain DOS names; from COM10 on only the device namespace
// reaches them.
std::string ComDeviceName(int n) {
  const std::string name = "COM" + std::to_string(n);
  return n >= 10 ? "\\\\.\\" + name : name;
}

}  // namespace port

std::string UserConfigFolder() {
  const char* appData = std::getenv("APPDATA");
  return appData && *appData ? std::string(appData) + "\\uhfdesk" : std::string();
}
