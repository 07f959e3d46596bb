// COM naming on Windows: the system's own names, no links folder.
#include "port/com_names.h"

namespace port {

// COM1..COM9 have plain DOS names; from COM10 on only the device namespace
// reaches them.
std::string ComDeviceName(int n) {
  const std::string name = "COM" + std::to_string(n);
  return n >= 10 ? "\\\\.\\" + name : name;
}

}  // namespace port
