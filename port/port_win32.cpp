// The Windows serial backend: a COM device in overlapped mode, one
// asynchronous-I/O record and event for reads, another for writes, so the
// writing thread and the receiving thread never share one.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "port/com_names.h"
#include "port/device.h"
#include "port/port.h"

namespace port {
namespace {

// Errors after which the device is gone for good (unplugged, driver down;
// Wine reports a hung-up terminal as not ready).
bool IsDeviceGone(DWORD code) {
  switch (code) {
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE: return true;
    default: return false;
  }
}

class Win32Port : public Port {
 public:
  Win32Port(HANDLE device, HANDLE readEvent, HANDLE writeEvent)
      : device_(device), readEvent_(readEvent), writeEvent_(writeEvent) {
    // Sleep-and-look waits: ask the system for 1 ms sleeps while open.
    ::timeBeginPeriod(1);
  }

  ~Win32Port() override {
    ::timeEndPeriod(1);
    ::CloseHandle(readEvent_);
    ::CloseHandle(writeEvent_);
    ::CloseHandle(device_);
  }

  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
    if (count <= 0) return 0;
    OVERLAPPED ov{};
    ov.hEvent = writeEvent_;
    ::ResetEvent(writeEvent_);
    DWORD written = 0;
    if (::WriteFile(device_, bytes, static_cast<DWORD>(count), &written, &ov))
      return static_cast<int>(written);
    const DWORD code = ::GetLastError();
    if (code != ERROR_IO_PENDING) {
      NoteFailure(code);
      return 0;
    }
    const bool timedOut =
        ::WaitForSingleObject(writeEvent_, static_cast<DWORD>(std::max(timeoutMs, 0))) !=
        WAIT_OBJECT_0;
    // The record and the caller's bytes must outlive the transfer: cancel it
    // and wait for the cancellation before returning.
    if (timedOut) ::CancelIoEx(device_, &ov);
    if (!::GetOverlappedResult(device_, &ov, &written, TRUE) && !timedOut)
      NoteFailure(::GetLastError());
    return static_cast<int>(written);
  }

  int InQueue() override {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(device_, &errors, &stat)) {
      NoteFailure(::GetLastError());
      return 0;
    }
    return static_cast<int>(stat.cbInQue);
  }

  int ReadNow(std::uint8_t* buffer, int max) override {
    const int k = std::min(InQueue(), max);
    if (k <= 0) return 0;
    OVERLAPPED ov{};
    ov.hEvent = readEvent_;
    ::ResetEvent(readEvent_);
    DWORD got = 0;
    // The time-outs make a read return at once with what has arrived.
    if (::ReadFile(device_, buffer, static_cast<DWORD>(k), &got, &ov)) return static_cast<int>(got);
    const DWORD code = ::GetLastError();
    if (code != ERROR_IO_PENDING) {
      NoteFailure(code);
      return 0;
    }
    if (!::GetOverlappedResult(device_, &ov, &got, TRUE)) {
      NoteFailure(::GetLastError());
      return 0;
    }
    return static_cast<int>(got);
  }

  void PurgeInput() override { ::PurgeComm(device_, PURGE_RXCLEAR); }

  WaitResult WaitReadable(int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (InQueue() > 0) return WaitResult::Readable;
      if (HungUp()) return WaitResult::HungUp;
      if (std::chrono::steady_clock::now() >= deadline) return WaitResult::TimedOut;
      // A byte lasts about 1 ms at 9600 baud: looking every millisecond
      // keeps pace with the line without a third I/O record.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool HungUp() const override { return hungUp_.load(); }

 private:
  void NoteFailure(DWORD code) {
    if (IsDeviceGone(code)) hungUp_.store(true);
  }

  HANDLE device_;
  HANDLE readEvent_;
  HANDLE writeEvent_;
  std::atomic<bool> hungUp_{false};
};

// Fills *error and returns null; keeps GetLastError() as the system code.
std::unique_ptr<Port> Fail(OpenError* error, OpenFailure failure, DWORD code) {
  if (error) {
    error->failure = failure;
    error->systemCode = static_cast<int>(code);
  }
  return nullptr;
}

// Baud, 8 data bits, no parity, raw binary, and no flow control of any kind:
// XON/XOFF would swallow command code 0x11, and a reader without handshake
// lines would never be allowed to talk under RTS/CTS or DTR/DSR.
void ApplyLineSettings(DCB& dcb, int baud) {
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.fParity = FALSE;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;  // a line error must not stall later reads
}

}  // namespace

std::unique_ptr<Port> OpenDevice(const std::string& path, int baud, OpenError* error) {
  HANDLE device = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    switch (code) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND: return Fail(error, OpenFailure::NotFound, code);
      // A COM port opens once: access denied means another opener has it.
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION: return Fail(error, OpenFailure::Busy, code);
      default: return Fail(error, OpenFailure::Other, code);
    }
  }

  // Everything made from here on is released on any failure.
  HANDLE readEvent = nullptr;
  HANDLE writeEvent = nullptr;
  auto failAfterOpen = [&](OpenFailure failure, DWORD code) {
    if (readEvent) ::CloseHandle(readEvent);
    if (writeEvent) ::CloseHandle(writeEvent);
    ::CloseHandle(device);
    return Fail(error, failure, code);
  };

  // Reads return at once with whatever has arrived; a write gives up after 5 s
  // (the port's own writes wait far less).
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 5000;
  if (!::SetCommTimeouts(device, &timeouts))
    return failAfterOpen(OpenFailure::NotSerial, ::GetLastError());

  readEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  writeEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!readEvent || !writeEvent) return failAfterOpen(OpenFailure::Other, ::GetLastError());

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(device, &dcb)) return failAfterOpen(OpenFailure::NotSerial, ::GetLastError());
  ApplyLineSettings(dcb, baud);
  if (!::SetCommState(device, &dcb) || !::SetupComm(device, 4096, 4096))
    return failAfterOpen(OpenFailure::BadSettings, ::GetLastError());

  ::SetCommMask(device, EV_RXCHAR);
  ::PurgeComm(device, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  // A line without modem signals (a pseudo-terminal under Wine, some
  // adapters) refuses DTR; the reader does not need it to answer.
  (void)::EscapeCommFunction(device, SETDTR);
  if (error) *error = OpenError{OpenFailure::None, 0, path, {}};
  return std::make_unique<Win32Port>(device, readEvent, writeEvent);
}

}  // namespace port
