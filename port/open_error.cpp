// SPDX-License-Identifier: Apache-2.0
// One operator-readable line for a port that would not open.
#include <cstring>
#include <string>

#include "port/net_port.h"
#include "port/port.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace port {
namespace {

// Gives the system's text for an error code, without the path or closing punctuation, for Describe
// to put in brackets.
std::string SystemMessage(int code) {
#ifdef _WIN32
  char text[256] = {};
  // No insert values are supplied, so IGNORE_INSERTS leaves placeholders in the text as they are.
  // The result is the length written, or 0 when the code has no text or the text does not fit.
  const DWORD n =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, n);
  // The system's texts end in ".\r\n"; the line adds its own punctuation.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' '))
    message.pop_back();
  if (!message.empty()) return message;
  // Reached when there was no text, so the operator still gets the number, e.g. "error 1234".
  return "error " + std::to_string(code);
#else
  return std::strerror(code);
#endif
}

}  // namespace

// Only Other leaves the switch and reaches the lines below it. With no default case, a new
// OpenFailure value without its own line would end there too.
std::string Describe(const OpenError& error) {
  const std::string& path = error.path;
  switch (error.failure) {
    case OpenFailure::None: return path + ": no error";
    case OpenFailure::NotFound: return path + ": not found";
    case OpenFailure::PermissionDenied:
#ifdef _WIN32
      return path + ": permission denied";
#else
      return path +
             ": permission denied (add your user to the dialout group: "
             "sudo usermod -aG dialout $USER, then log in again)";
#endif
    case OpenFailure::Busy:
      return path + ": in use by another program" +
             (error.holder.empty() ? "" : " (" + error.holder + ")");
    case OpenFailure::NotSerial: return path + ": not a serial device";
    case OpenFailure::BadSettings: return path + ": line settings refused";
    case OpenFailure::Unpublished: return path + ": no virtual reader publishes this link any more";
    // The reason is not stored in the error but worked out again from path, which must therefore
    // hold the rejected name itself.
    case OpenFailure::BadNetworkName: return path + ": " + NetworkNameProblem(path);
    case OpenFailure::ConnectionRefused:
      return path + ": connection refused (nothing listens on that port)";
    case OpenFailure::HostNotFound: return path + ": host not found";
    case OpenFailure::LookUpTimedOut:
      // The 3 s here and under TimedOut is fixed text; keep it in step with the limit given to
      // Connect.
      return path + ": name look-up timed out (no answer within 3 s; check the name and DNS)";
    case OpenFailure::NoRoute: return path + ": no route to host";
    case OpenFailure::TimedOut: return path + ": connect timed out (no answer within 3 s)";
    case OpenFailure::NotRfc2217:
      return path + ": no RFC 2217 answer from the server (a raw TCP port? try tcp://)";
    case OpenFailure::Other: break;
  }
  // 0 means the system gave no code, so no bracketed reason is added. With a code the line reads,
  // for example, "/dev/ttyUSB0: cannot open (Input/output error)".
  if (error.systemCode == 0) return path + ": cannot open";
  return path + ": cannot open (" + SystemMessage(error.systemCode) + ")";
}

}  // namespace port
