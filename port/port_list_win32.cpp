// SPDX-License-Identifier: Apache-2.0
// The port list on Windows: COM1 to COM8 by the system's own names, the
// serial ports the system lists beyond those, and the in-process readers.
// (The system's COM names need no folder of links.)
#include <windows.h>

#include <algorithm>
#include <map>

#include "port/com_names.h"
#include "port/loopback.h"
#include "port/port_list.h"

namespace port {

namespace {

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<SystemSerialPort> SystemSerialPorts() {
  std::vector<SystemSerialPort> ports;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    wchar_t valueName[256];
    DWORD nameLength = 256;
    wchar_t data[64];
    DWORD dataBytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;  // too long, or not a name
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    const std::string name = Narrow(data);
    if (const auto n = ComNumber(name))
      ports.push_back({*n, Narrow(std::wstring(valueName, nameLength))});
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  return ports;
}

std::vector<PortEntry> ListPorts(const std::string&, const std::string&) {
  std::map<int, std::string> listed;  // COM number -> the system's device behind it
  for (const SystemSerialPort& p : SystemSerialPorts()) listed.emplace(p.number, p.device);
  const auto note = [&](int n) {
    const auto at = listed.find(n);
    return at == listed.end() ? std::string() : "serial port " + at->second;
  };
  std::vector<PortEntry> entries;
  for (int n = 1; n <= 8; ++n) entries.push_back({ComPortName(n), ComDeviceName(n), note(n)});
  for (const auto& [n, device] : listed)
    if (n > 8) entries.push_back({ComPortName(n), ComDeviceName(n), note(n)});
  entries.push_back({"sim", "in-process", "virtual reader in this process (started on demand)"});
  for (const std::string& name : LoopbackNames())
    if (name != "sim") entries.push_back({name, "in-process", "virtual reader in this process"});
  return entries;
}

}  // namespace port
