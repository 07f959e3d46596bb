#pragma once
#include <string>

// "COMn" for a port number (COM1 = 1).
std::string ComPortName(int n);

// Folder of the per-user COM links: ${XDG_CONFIG_HOME:-~/.config}/uhfdesk/ports
std::string ComLinkFolder();

// Device path behind COMn on this machine: the per-user link "comN" in
// ComLinkFolder() when it exists, otherwise /dev/ttyS<n-1>.
std::string ResolveComPath(int n);

namespace port {
// The device a port number names on this platform: ResolveComPath(n) here,
// "COMn" (or \\.\COMn from 10 on) on Windows.
std::string ComDeviceName(int n);
}  // namespace port
