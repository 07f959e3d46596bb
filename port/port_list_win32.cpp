// SPDX-License-Identifier: Apache-2.0
// The port list on Windows: COM1 to COM8 by the system's own names, and the
// in-process readers. (The system's COM names need no folder of links.)
#include "port/com_names.h"
#include "port/loopback.h"
#include "port/port_list.h"

namespace port {

std::vector<PortEntry> ListPorts(const std::string&, const std::string&) {
  std::vector<PortEntry> entries;
  for (int n = 1; n <= 8; ++n) entries.push_back({ComPortName(n), ComDeviceName(n), ""});
  entries.push_back({"sim", "in-process", "virtual reader in this process (started on demand)"});
  for (const std::string& name : LoopbackNames())
    if (name != "sim") entries.push_back({name, "in-process", "virtual reader in this process"});
  return entries;
}

}  // namespace port
