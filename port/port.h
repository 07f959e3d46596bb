// SPDX-License-Identifier: Apache-2.0
#pragma once
// The transports behind one small interface. A port is chosen by name:
//   "sim" or "sim:<name>"  the in-process virtual reader (loopback)
//   "COMn"                 the platform's COM naming (port/com_names.h)
//   "tcp://HOST:PORT"      a reader behind a device server, bytes as they are
//   "rfc2217://HOST:PORT"  the same through Telnet COM-PORT-OPTION (RFC 2217)
//   anything else          a device path (POSIX) or a \\.\ name (Windows)
#include <cstdint>
#include <memory>
#include <string>

namespace port {

// Why a port could not be opened.
enum class OpenFailure {
  None,
  NotFound,          // no such device
  PermissionDenied,  // the user may not open it
  Busy,              // another program holds it
  NotSerial,         // exists but is not a serial line
  BadSettings,       // the line settings were refused
  Unpublished,       // a COM link to a pseudo-terminal no live virtual reader serves
  // Network ports (tcp://, rfc2217://):
  BadNetworkName,     // no port, a port outside 1 to 65535, no host: the name is wrong
  ConnectionRefused,  // nothing listens there
  HostNotFound,       // the name does not resolve
  LookUpTimedOut,     // no answer to the name look-up within the connect limit
  NoRoute,            // no route to the host or its network
  TimedOut,           // no answer within the connect limit
  NotRfc2217,         // connected, but no answer to COM-PORT-OPTION
  Other,
};

struct OpenError {
  OpenFailure failure = OpenFailure::None;
  int systemCode = 0;  // errno, or GetLastError() on Windows
  std::string path;    // what was opened, after COM naming
  std::string holder;  // who holds a busy port, when the system can tell
};

// One plain line for an operator or a script, e.g.
// "/dev/ttyUSB0: permission denied (add your user to the dialout group: ...)".
std::string Describe(const OpenError& error);

enum class WaitResult { Readable, TimedOut, HungUp };

// Errors the line itself reported (the receiver lost or garbled bytes),
// as bits of one mask.
enum LineError : unsigned {
  kOverrun = 1,         // the device's receive register overran
  kFraming = 2,         // a byte without its stop bit
  kParity = 4,          // a byte with the wrong parity
  kBreak = 8,           // a break on the line
  kInputOverflow = 16,  // the input queue was full
};

// An open serial line. Destroying it closes the device. Write may run on one
// thread while InQueue/ReadNow/WaitReadable run on another; the exchange
// engine never calls PurgeInput or destroys the port while a read runs.
class Port {
 public:
  virtual ~Port() = default;
  // Writes count bytes, waiting at most timeoutMs; the bytes written
  // (fewer than count when the limit passed or the device failed).
  virtual int Write(const std::uint8_t* bytes, int count, int timeoutMs) = 0;
  // Bytes waiting in the input queue (0 on error).
  virtual int InQueue() = 0;
  // Reads at most max bytes that have already arrived; never blocks.
  virtual int ReadNow(std::uint8_t* buffer, int max) = 0;
  // Discards the input queue.
  virtual void PurgeInput() = 0;
  // Waits up to timeoutMs for input to read.
  virtual WaitResult WaitReadable(int timeoutMs) = 0;
  // Waits up to timeoutMs until at least count bytes can be read, for a
  // reply whose length is known: one wake for them, not one per byte, and
  // no later than the last of them arrives. When the time is up with fewer,
  // Readable all the same if any can be read. A backend that cannot wait
  // for a count returns as soon as any byte can be read.
  virtual WaitResult WaitForBytes(int count, int timeoutMs) {
    (void)count;
    return WaitReadable(timeoutMs);
  }
  // True once the device has gone away (hang-up, I/O error, unplugged).
  virtual bool HungUp() const = 0;
  // Looks at the line now without reading from it, for a watch between
  // exchanges: false once the device has gone away (HungUp() holds then).
  virtual bool CheckLine() { return !HungUp(); }
  // The line errors (LineError bits) seen since the last call, cleared.
  virtual unsigned TakeLineErrors() { return 0; }
  // An exchange starts and ends: a backend may sharpen its timing meanwhile.
  virtual void BeginExchange() {}
  virtual void EndExchange() {}
  // What the operator should know about this line while it is open (e.g.
  // "network line — not exclusive"); empty for most.
  virtual std::string Note() const { return {}; }
  // The line of text the far end sent just before it closed the connection
  // (a server's word on why it will not serve us); empty for most.
  virtual std::string Farewell() const { return {}; }
};

// Opens a port by name (see above) for exclusive use at the given baud rate,
// 8 data bits, no parity, raw binary, DTR raised, queues flushed. Null on
// failure, with the reason in *error when given.
std::unique_ptr<Port> Open(const std::string& name, int baud, OpenError* error = nullptr);

}  // namespace port
