// SPDX-License-Identifier: Apache-2.0
#include "port/port_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "port/com_names.h"
#include "port/loopback.h"

namespace fs = std::filesystem;

namespace port {

namespace {

constexpr int kListedComPorts = 8;

// "<prefix><digits>" (at most 5 digits, written as a number is: no leading
// zero), the number, else -1. Only the canonical name counts, so com0009
// does not show up as a second COM9 beside com9.
int NumberAfter(const std::string& text, const std::string& prefix) {
  if (text.rfind(prefix, 0) != 0) return -1;
  const std::string digits = text.substr(prefix.size());
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos ||
      (digits.size() > 1 && digits[0] == '0'))
    return -1;
  return std::stoi(digits);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Canonical(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? std::string() : real.string();
}

// The product name the kernel read from the USB device behind a terminal
// (sysClassTty/<name>/device, or a few folders up from it); empty when
// there is none, as for a built-in port.
std::string ProductName(const fs::path& classEntry) {
  std::error_code ec;
  fs::path at = fs::canonical(classEntry / "device", ec);
  for (int up = 0; !ec && up < 4 && at.has_relative_path(); ++up, at = at.parent_path()) {
    std::ifstream file(at / "product");
    std::string line;
    if (file && std::getline(file, line) && !line.empty()) return line;
  }
  return {};
}

PortEntry ComEntry(int n) {
  PortEntry e{ComPortName(n), port::ComDeviceName(n), {}};
  const std::string folder = ComLinkFolder();
  const std::string link = folder.empty() ? "" : folder + "/com" + std::to_string(n);
  std::error_code ec;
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

std::vector<PortEntry> ListPorts(const std::string& devRoot, const std::string& sysClassTty) {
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
  std::sort(higher.begin(), higher.end());
  for (int n : higher) entries.push_back(ComEntry(n));

  // By-id names first, so the devices they point at can carry their names.
  std::map<std::string, std::string> adapterOf;  // device -> adapter name
  std::vector<PortEntry> byId;
  for (const auto& item : fs::directory_iterator(devRoot + "/serial/by-id", ec)) {
    const std::string device = Canonical(item.path());
    const std::string adapter = AdapterName(item.path().filename().string());
    adapterOf[device] = adapter;
    byId.push_back({item.path().string(), device, adapter});
  }
  std::sort(byId.begin(), byId.end(), [](auto& a, auto& b) { return a.name < b.name; });

  // The ttyUSB and ttyACM nodes, and whatever the kernel lists with a
  // device behind it (skipping the ttyS ports that COMn stands for, and
  // entries whose node is gone: a device being removed).
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(devRoot, ec)) {
    const std::string file = item.path().filename().string();
    if (NumberAfter(file, "ttyUSB") >= 0 || NumberAfter(file, "ttyACM") >= 0) names.insert(file);
  }
  std::map<std::string, std::string> productOf;  // node name -> product
  for (const auto& item : fs::directory_iterator(sysClassTty, ec)) {
    const std::string file = item.path().filename().string();
    std::error_code missing;
    if (NumberAfter(file, "ttyS") >= 0 || !fs::exists(item.path() / "device", missing) ||
        !Exists(devRoot + "/" + file))
      continue;
    names.insert(file);
    productOf[file] = ProductName(item.path());
  }

  std::vector<PortEntry> devices;
  for (const std::string& file : names) {
    const std::string path = devRoot + "/" + file;
    const auto named = adapterOf.find(Canonical(path));
    const auto product = productOf.find(file);
    std::string note = product != productOf.end() && !product->second.empty() ? product->second
                       : named != adapterOf.end()                             ? named->second
                       : file.rfind("ttyACM", 0) == 0 ? "USB modem-class serial device"
                       : file.rfind("ttyUSB", 0) == 0 ? "USB serial adapter"
                                                      : "serial device";
    devices.push_back({path, path, note});
  }
  std::sort(devices.begin(), devices.end(), [](auto& a, auto& b) { return a.name < b.name; });
  entries.insert(entries.end(), devices.begin(), devices.end());
  entries.insert(entries.end(), byId.begin(), byId.end());

  entries.push_back({"sim", "in-process", "virtual reader in this process (started on demand)"});
  for (const auto& name : port::LoopbackNames())
    if (name != "sim") entries.push_back({name, "in-process", "virtual reader in this process"});
  return entries;
}

}  // namespace port
