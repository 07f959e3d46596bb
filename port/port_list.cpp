// SPDX-License-Identifier: Apache-2.0
#include "port/port_list.h"

#include <algorithm>

namespace port {

std::string AdapterName(const std::string& byIdName) {
  std::string name = byIdName;
  for (const char* bus : {"usb-", "pci-", "platform-"}) {
    if (name.rfind(bus, 0) == 0) {
      name.erase(0, std::string(bus).size());
      break;
    }
  }
  // "-if00-port0" and the like: the interface, not the adapter.
  for (auto at = name.find("-if"); at != std::string::npos; at = name.find("-if", at + 1)) {
    if (at + 3 < name.size() && name[at + 3] >= '0' && name[at + 3] <= '9') {
      name.erase(at);
      break;
    }
  }
  // udev ends the name with the adapter's serial number when it has one: a
  // last piece with digits and no lower-case letters ("A50285BI").
  if (const auto last = name.rfind('_'); last != std::string::npos) {
    const std::string piece = name.substr(last + 1);
    const bool digits = piece.find_first_of("0123456789") != std::string::npos;
    const bool lower =
        std::any_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (digits && !lower && piece.size() >= 4) name.erase(last);
  }
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

}  // namespace port
