#pragma once
#include <string>

namespace port {

// The device name behind "COMn" on this platform (COM1 = 1).
std::string ComDeviceName(int n);

}  // namespace port
