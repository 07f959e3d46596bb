// SPDX-License-Identifier: Apache-2.0
// The Windows serial backend: a COM device in overlapped mode, one
// asynchronous-I/O record and event for reads, another for writes, so the
// writing thread and the receiving thread never share one (port/win32_io.h).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "port/com_names.h"
#include "port/device.h"
#include "port/port.h"
#include "port/win32_io.h"

namespace port {
namespace {

// Errors of a read or write after which the device is gone for good
// (unplugged, driver down; Wine reports a hung-up terminal as not ready).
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

// A read that the time-outs should end at once but the driver holds
// pending is given this long, then cancelled.
constexpr DWORD kReadWaitMs = 100;

class Win32Port : public Port {
 public:
  explicit Win32Port(HANDLE device) : device_(device) {}

  ~Win32Port() override {
    EndExchange();
    // Closing the device ends what is still pending on it.
    ::CloseHandle(device_);
    // A record a hung driver kept may still be written to: leave it be.
    if (reads_->stuck()) (void)reads_.release();
    if (writes_->stuck()) (void)writes_.release();
  }

  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  bool valid() const { return reads_->valid() && writes_->valid(); }

  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
    if (count <= 0) return 0;
    const auto done = writes_->Write(device_, bytes, static_cast<DWORD>(count),
                                     static_cast<DWORD>(std::max(timeoutMs, 0)));
    Note(done);
    return static_cast<int>(done.bytes);
  }

  int InQueue() override {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(device_, &errors, &stat)) {
      // Whatever the reason, a line that cannot say how it is, is gone.
      hungUp_.store(true);
      return 0;
    }
    if (const unsigned bits = LineErrorsOf(errors)) lineErrors_.fetch_or(bits);
    return static_cast<int>(stat.cbInQue);
  }

  int ReadNow(std::uint8_t* buffer, int max) override {
    const int k = std::min(InQueue(), max);
    if (k <= 0) return 0;
    // The time-outs make a read return at once with what has arrived; one
    // left pending anyway is not waited on for ever.
    const auto done = reads_->Read(device_, static_cast<DWORD>(k), kReadWaitMs);
    Note(done);
    const int got = std::min(static_cast<int>(done.bytes), k);
    std::copy(reads_->data(), reads_->data() + got, buffer);
    return got;
  }

  void PurgeInput() override {
    if (!::PurgeComm(device_, PURGE_RXCLEAR)) NoteFailure(::GetLastError());
  }

  WaitResult WaitReadable(int timeoutMs) override { return WaitForBytes(1, timeoutMs); }

  // Counted here, so the receiving thread is woken once for them.
  WaitResult WaitForBytes(int count, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const int queued = InQueue();
      if (queued >= std::max(count, 1)) return WaitResult::Readable;
      if (HungUp()) return queued > 0 ? WaitResult::Readable : WaitResult::HungUp;
      if (std::chrono::steady_clock::now() >= deadline)
        return queued > 0 ? WaitResult::Readable : WaitResult::TimedOut;
      // A byte lasts about 1 ms at 9600 baud: looking every millisecond
      // (1 ms sleeps during exchanges, see BeginExchange) keeps pace with
      // the line without a third I/O record.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool HungUp() const override { return hungUp_.load(); }

  bool CheckLine() override {
    (void)InQueue();
    return !HungUp();
  }

  unsigned TakeLineErrors() override { return lineErrors_.exchange(0); }

  // The system's timer runs at 1 ms only while an exchange needs it: a
  // finer timer costs the whole machine power.
  void BeginExchange() override {
    if (!finerTimer_.exchange(true)) ::timeBeginPeriod(1);
  }
  void EndExchange() override {
    if (finerTimer_.exchange(false)) ::timeEndPeriod(1);
  }

 private:
  void Note(const OverlappedIo::Outcome& done) {
    if (done.status == OverlappedIo::Status::Failed) NoteFailure(done.error);
    // A driver that holds a cancelled transfer is as good as gone.
    if (done.status == OverlappedIo::Status::Stuck) hungUp_.store(true);
  }
  void NoteFailure(DWORD code) {
    if (IsDeviceGone(code)) hungUp_.store(true);
  }

  HANDLE device_;
  // One record each for reads and writes: the receiving thread reads while
  // the sending thread writes.
  std::unique_ptr<OverlappedIo> reads_ = std::make_unique<OverlappedIo>();
  std::unique_ptr<OverlappedIo> writes_ = std::make_unique<OverlappedIo>();
  std::atomic<bool> hungUp_{false};
  std::atomic<unsigned> lineErrors_{0};
  std::atomic<bool> finerTimer_{false};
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

  auto failAfterOpen = [&](OpenFailure failure, DWORD code) {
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

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(device, &dcb)) return failAfterOpen(OpenFailure::NotSerial, ::GetLastError());
  ApplyLineSettings(dcb, baud);
  if (!::SetCommState(device, &dcb) || !::SetupComm(device, 4096, 4096))
    return failAfterOpen(OpenFailure::BadSettings, ::GetLastError());

  if (!::SetCommMask(device, EV_RXCHAR))
    return failAfterOpen(OpenFailure::NotSerial, ::GetLastError());
  if (!::PurgeComm(device, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return failAfterOpen(OpenFailure::Other, ::GetLastError());
  // A line without modem signals (a pseudo-terminal under Wine, some
  // adapters) refuses DTR; the reader does not need it to answer. A line
  // that then cannot even report its state is of no use, though.
  if (!::EscapeCommFunction(device, SETDTR)) {
    const DWORD code = ::GetLastError();
    DWORD errors = 0;
    COMSTAT stat{};
    if (!::ClearCommError(device, &errors, &stat)) return failAfterOpen(OpenFailure::Other, code);
  }
  auto port = std::make_unique<Win32Port>(device);
  if (!port->valid()) return Fail(error, OpenFailure::Other, ::GetLastError());
  if (error) *error = OpenError{OpenFailure::None, 0, path, {}};
  return port;
}

}  // namespace port
