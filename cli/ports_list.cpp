/*
 * Builds the list of port names a user can open, each with its current target and a short
 * description. ListPorts gathers COM entries first, then USB serial devices, by-id links and
 * in-process readers, and each group is put in order before it is appended. ComEntry describes one
 * COM number from its per-user link or its device. By-id links are read before the device nodes,
 * because the map they fill supplies the adapter names for those nodes. Lookups that fail on the
 * file system turn into empty strings or notes.
 */
#include "cli/ports_list.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "port/com_names.h"
#include "port/loopback.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// COM1 up to this number are listed even when nothing is behind them; a higher number needs a link
// in the folder.
constexpr int kListedComPorts = 8;

// "<prefix><digits>" (at most 5 digits): the number, else -1.
int NumberAfter(const std::string& text, const std::string& prefix) {
  // "com12" with prefix "com" gives 12, while "com", "com1a" and "com123456" give -1. The digit
  // limit also keeps std::stoi from overflowing and throwing.
  if (text.rfind(prefix, 0) != 0) return -1;
  const std::string digits = text.substr(prefix.size());
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(digits);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Resolves links to the real path. A dangling link gives an empty string, which a PortEntry reads
// as opening nothing.
std::string Canonical(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? std::string() : real.string();
}

PortEntry ComEntry(int n) {
  PortEntry e{ComPortName(n), port::ComDeviceName(n), {}};
  const std::string folder = ComLinkFolder();
  const std::string link = folder.empty() ? "" : folder + "/com" + std::to_string(n);
  std::error_code ec;
  // is_symlink looks at the link itself, so a link whose target has gone still takes this branch
  // and can be reported as stale or missing.
  if (!link.empty() && fs::is_symlink(link, ec)) {
    const std::string target = fs::read_symlink(link, ec).string();
    if (e.device.empty())
      e.note = "stale link to " + target + " (no live virtual reader publishes it)";
    else if (IsPseudoTerminal(link))
      e.note = "virtual reader on " + target;
    else
      e.note = "per-user link to " + target + (Exists(link) ? "" : " (missing)");
  } else {
    e.note = Exists(e.device) ? "serial device" : "no such device";
  }
  return e;
}

}  // namespace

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
    // Only "-if" followed by a digit starts the interface suffix, so a product name containing
    // "-ifc" stays whole.
    if (at + 3 < name.size() && name[at + 3] >= '0' && name[at + 3] <= '9') {
      name.erase(at);
      break;
    }
  }
  // udev ends the name with the adapter's serial number when it has one: a
  // last piece with digits and no lower-case letters ("A50285BI").
  if (const auto last = name.rfind('_'); last != std::string::npos) {
    // The suffix must be gone by now: "A50285BI-if00-port0" has lower-case letters and would not
    // count as a serial number. "UART" stays because it has no digit, "V2" because it is too
    // short.
    const std::string piece = name.substr(last + 1);
    const bool digits = piece.find_first_of("0123456789") != std::string::npos;
    const bool lower = std::any_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (digits && !lower && piece.size() >= 4) name.erase(last);
  }
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

std::vector<PortEntry> ListPorts(const std::string& devRoot) {
  std::vector<PortEntry> entries;
  for (int n = 1; n <= kListedComPorts; ++n) entries.push_back(ComEntry(n));

  // Higher COM numbers exist only as per-user links.
  std::error_code ec;
  const std::string folder = ComLinkFolder();
  std::vector<int> higher;
  if (!folder.empty()) {
    for (const auto& item : fs::directory_iterator(folder, ec)) {
      const int n = NumberAfter(item.path().filename().string(), "com");
      if (n > kListedComPorts) higher.push_back(n);
    }
  }
  // Sorted as numbers, so com9 comes before com10.
  std::sort(higher.begin(), higher.end());
  for (int n : higher) entries.push_back(ComEntry(n));

  // By-id names first, so the devices they point at can carry their names.
  std::map<std::string, std::string> adapterOf;  // device -> adapter name
  std::vector<PortEntry> byId;
  for (const auto& item : fs::directory_iterator(devRoot + "/serial/by-id", ec)) {
    // Both sides of the map use canonical paths, so a by-id link and the device node it leads to
    // meet under the same key.
    const std::string device = Canonical(item.path());
    const std::string adapter = AdapterName(item.path().filename().string());
    adapterOf[device] = adapter;
    byId.push_back({item.path().string(), device, adapter});
  }
  std::sort(byId.begin(), byId.end(), [](auto& a, auto& b) { return a.name < b.name; });

  std::vector<PortEntry> devices;
  for (const auto& item : fs::directory_iterator(devRoot, ec)) {
    const std::string file = item.path().filename().string();
    if (NumberAfter(file, "ttyUSB") < 0 && NumberAfter(file, "ttyACM") < 0) continue;
    const std::string path = item.path().string();
    const auto named = adapterOf.find(Canonical(item.path()));
    std::string note = named != adapterOf.end() ? named->second
                       : file.rfind("ttyACM", 0) == 0 ? "USB modem-class serial device"
                                                       : "USB serial adapter";
    devices.push_back({path, path, note});
  }
  std::sort(devices.begin(), devices.end(), [](auto& a, auto& b) { return a.name < b.name; });
  entries.insert(entries.end(), devices.begin(), devices.end());
  entries.insert(entries.end(), byId.begin(), byId.end());

  // Listed even before it is started; the loop below skips the same name so that it appears once.
  entries.push_back({"sim", "in-process", "virtual reader in this process (started on demand)"});
  for (const auto& name : port::LoopbackNames())
    if (name != "sim") entries.push_back({name, "in-process", "virtual reader in this process"});
  return entries;
}

}  // namespace cli
