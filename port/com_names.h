#pragma once
#include <string>

namespace port {

// The device name behind "COMn" on this platform (COM1 = 1): on Windows the
// system's own name ("COM3", or "\\.\COM12" from 10 on); elsewhere the
// per-user link comN in ComLinkFolder() when there is one, else
// /dev/ttyS<n-1>.
std::string ComDeviceName(int n);

}  // namespace port

// "COMn" for a port number (COM1 = 1).
std::string ComPortName(int n);

#ifndef _WIN32
// Folder of the per-user COM links: ${XDG_CONFIG_HOME:-~/.config}/uhfdesk/ports
std::string ComLinkFolder();

// Device path behind COMn on this machine: the per-user link "comN" in
// ComLinkFolder() when it exists, otherwise /dev/ttyS<n-1>.
std::string ResolveComPath(int n);
#endif
