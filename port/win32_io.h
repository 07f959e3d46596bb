// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pieces of the Windows serial backend kept apart so its tests reach them:
// overlapped transfers that are never waited on without a bound, and the
// line errors ClearCommError reports.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace port {

// The LineError bits (port/port.h) for ClearCommError's error flags.
unsigned LineErrorsOf(DWORD commErrors);

// One kind of transfer (reads, or writes) on a handle opened with
// FILE_FLAG_OVERLAPPED: its own record, event and buffer, so a transfer
// that outlives its caller never touches the caller's memory. A transfer
// not done within its wait is cancelled (CancelIoEx); should even the
// cancellation not complete within a second (a hung driver), the record is
// left to it for good: the object is stuck and starts no more transfers.
class OverlappedIo {
 public:
  enum class Status { Done, TimedOut, Failed, Stuck };
  struct Outcome {
    Status status = Status::Failed;
    DWORD bytes = 0;  // as GetOverlappedResult counts them
    DWORD error = 0;  // GetLastError() of a failure
  };

  OverlappedIo();
  ~OverlappedIo();
  OverlappedIo(const OverlappedIo&) = delete;
  OverlappedIo& operator=(const OverlappedIo&) = delete;

  bool valid() const { return event_ != nullptr; }
  bool stuck() const { return stuck_; }

  // Reads at most count bytes into data(), waiting at most waitMs.
  Outcome Read(HANDLE handle, DWORD count, DWORD waitMs);
  const std::uint8_t* data() const { return buffer_.data(); }
  // Writes count bytes (copied first), waiting at most waitMs.
  Outcome Write(HANDLE handle, const std::uint8_t* bytes, DWORD count, DWORD waitMs);

  // How long a cancelled transfer may take to give its record back.
  static constexpr DWORD kCancelWaitMs = 1000;

 private:
  Outcome Complete(HANDLE handle, BOOL started, DWORD waitMs);

  OVERLAPPED record_{};
  HANDLE event_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  bool stuck_ = false;
};

}  // namespace port
