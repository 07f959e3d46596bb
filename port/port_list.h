// SPDX-License-Identifier: Apache-2.0
#pragma once
// Every port name the tools can open, what it
// resolves to and what it is.
#include <string>
#include <vector>

namespace port {

struct PortEntry {
  std::string name;    // what to pass to --port
  std::string device;  // what it opens now (empty: nothing)
  std::string note;
};

// COM1 to COM8 (and higher COM links in the per-user folder; on Windows the
// higher COM ports the system lists, see SystemSerialPorts), the serial
// devices that are there (ttyUSB and ttyACM nodes, and every terminal the
// kernel lists in sysClassTty with a device behind it, other than the ttyS
// ports COMn stands for), their /dev/serial/by-id names, and the in-process
// readers. A device's note is its product name from the kernel when it has
// one, else its adapter's by-id name. devRoot and sysClassTty are /dev and
// /sys/class/tty except in tests.
std::vector<PortEntry> ListPorts(const std::string& devRoot = "/dev",
                                 const std::string& sysClassTty = "/sys/class/tty");

#ifdef _WIN32
// The serial ports the system lists (the registry's
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: the device behind each COM name, e.g.
// "\Device\Serial0" -> COM1, "\Device\VCP0" -> COM12 for a USB adapter),
// by number. Names other than COMn are left out.
struct SystemSerialPort {
  int number;          // n of COMn
  std::string device;  // the system's device name behind it
};
std::vector<SystemSerialPort> SystemSerialPorts();
#endif

// The adapter's name in a /dev/serial/by-id entry, e.g.
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART".
std::string AdapterName(const std::string& byIdName);

}  // namespace port
