#pragma once
// What "uhfctl ports" lists: every name the tool can open, what it
// resolves to and what it is.
#include <string>
#include <vector>

namespace cli {

struct PortEntry {
  std::string name;    // what to pass to --port
  std::string device;  // what it opens now (empty: nothing)
  std::string note;
};

// COM1 to COM8 (and higher COM links in the per-user folder), USB serial
// devices and their /dev/serial/by-id names, and the in-process readers.
// devRoot is /dev except in tests.
std::vector<PortEntry> ListPorts(const std::string& devRoot = "/dev");

// The adapter's name in a /dev/serial/by-id entry, e.g.
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART".
std::string AdapterName(const std::string& byIdName);

}  // namespace cli
