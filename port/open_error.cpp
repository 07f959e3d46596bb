#include <cstring>

#include "port/port.h"

namespace port {

std::string Describe(const OpenError& e) {
  const std::string& p = e.path;
  switch (e.failure) {
    case OpenFailure::None: return p + ": open";
    case OpenFailure::NotFound: return p + ": not found";
    case OpenFailure::PermissionDenied:
#ifdef _WIN32
      return p + ": permission denied";
#else
      return p + ": permission denied (add your user to the dialout group: "
                 "sudo usermod -aG dialout $USER, then log in again)";
#endif
    case OpenFailure::Busy:
      return p + ": in use by another program" + (e.holder.empty() ? "" : " (" + e.holder + ")");
    case OpenFailure::NotSerial: return p + ": not a serial device";
    case OpenFailure::BadSettings: return p + ": line settings refused";
    case OpenFailure::Other: break;
  }
#ifdef _WIN32
  return p + ": cannot open (system error " + std::to_string(e.systemCode) + ")";
#else
  return p + ": cannot open (" + std::strerror(e.systemCode) + ")";
#endif
}

}  // namespace port
