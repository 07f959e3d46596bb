// SPDX-License-Identifier: Apache-2.0
#include "port/win32_io.h"

#include "port/port.h"

namespace port {

// Translates ClearCommError's flags into the port's own bits and runs overlapped transfers, one at
// a time, with a bounded wait. Read and Write prepare the record, event and buffer they share,
// start the transfer and leave its outcome to Complete, which waits, cancels on a timeout and
// collects the result. Once a cancellation does not finish in time the object turns stuck, and
// both methods return before touching the record or the buffer again.
unsigned LineErrorsOf(DWORD commErrors) {
  unsigned bits = 0;
  if (commErrors & CE_OVERRUN) bits |= kOverrun;
  if (commErrors & CE_FRAME) bits |= kFraming;
  if (commErrors & CE_RXPARITY) bits |= kParity;
  if (commErrors & CE_BREAK) bits |= kBreak;
  if (commErrors & CE_RXOVER) bits |= kInputOverflow;
  return bits;
}

// Manual reset: a wait that succeeds leaves the event signalled.
OverlappedIo::OverlappedIo() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

OverlappedIo::~OverlappedIo() {
  if (event_) ::CloseHandle(event_);
}

OverlappedIo::Outcome OverlappedIo::Read(HANDLE handle, DWORD count, DWORD waitMs) {
  if (stuck_ || !event_) return {stuck_ ? Status::Stuck : Status::Failed, 0, 0};
  // Grows but does not shrink: after a short read, only the first Outcome.bytes bytes of data()
  // belong to it.
  if (buffer_.size() < count) buffer_.resize(count);
  record_ = OVERLAPPED{};
  record_.hEvent = event_;
  // No count from the call itself: with overlapped I/O it can be wrong.
  const BOOL started = ::ReadFile(handle, buffer_.data(), count, nullptr, &record_);
  return Complete(handle, started, waitMs);
}

OverlappedIo::Outcome OverlappedIo::Write(HANDLE handle, const std::uint8_t* bytes, DWORD count,
                                          DWORD waitMs) {
  if (stuck_ || !event_) return {stuck_ ? Status::Stuck : Status::Failed, 0, 0};
  buffer_.assign(bytes, bytes + count);
  record_ = OVERLAPPED{};
  record_.hEvent = event_;
  const BOOL started = ::WriteFile(handle, buffer_.data(), count, nullptr, &record_);
  return Complete(handle, started, waitMs);
}

OverlappedIo::Outcome OverlappedIo::Complete(HANDLE handle, BOOL started, DWORD waitMs) {
  if (!started) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_IO_PENDING) return {Status::Failed, 0, code};
    if (::WaitForSingleObject(event_, waitMs) != WAIT_OBJECT_0) {
      // Cancel, and let the system give the record back before it is used
      // again or freed; a driver that does not, keeps it.
      ::CancelIoEx(handle, &record_);
      if (::WaitForSingleObject(event_, kCancelWaitMs) != WAIT_OBJECT_0) {
        stuck_ = true;
        return {Status::Stuck, 0, WAIT_TIMEOUT};
      }
      // The transfer may have finished just before the cancel took hold, so its real result
      // decides: completed bytes are reported as Done, and only ERROR_OPERATION_ABORTED counts as
      // a timeout.
      DWORD bytes = 0;
      if (::GetOverlappedResult(handle, &record_, &bytes, FALSE)) return {Status::Done, bytes, 0};
      const DWORD code = ::GetLastError();
      if (code == ERROR_OPERATION_ABORTED) return {Status::TimedOut, bytes, 0};
      return {Status::Failed, bytes, code};
    }
  }
  DWORD bytes = 0;
  if (!::GetOverlappedResult(handle, &record_, &bytes, FALSE))
    return {Status::Failed, bytes, ::GetLastError()};
  return {Status::Done, bytes, 0};
}

}  // namespace port
