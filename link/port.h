#pragma once
#include <cstddef>
#include <string>

// The one seam between the link and the operating system's serial device.
// Each platform supplies these few calls; everything above them is shared.
namespace port {

struct Handle {
  int fd = -1;
  bool valid() const { return fd >= 0; }
};

// Opens the device at path for exclusive use with the reader's line
// settings (baud, 8 data bits, no parity, raw binary), raises DTR and
// flushes both queues. Returns an invalid handle on any failure.
Handle Open(const std::string& path, int baud);
void Close(Handle& h);

// Writes count bytes, waiting at most timeoutMs; returns the bytes written.
int Write(Handle h, const unsigned char* bytes, int count, int timeoutMs);
// Bytes waiting in the driver's input queue (0 on error).
int InQueue(Handle h);
// Reads at most max bytes that have already arrived; never blocks.
int ReadNow(Handle h, unsigned char* buffer, int max);
// Discards the input queue.
void PurgeInput(Handle h);
// Waits up to timeoutMs for input. Returns true when bytes are readable;
// false on timeout or when the device has hung up (the caller then sleeps).
bool WaitReadable(Handle h, int timeoutMs);

}  // namespace port
