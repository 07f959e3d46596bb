// SPDX-License-Identifier: Apache-2.0
// The backend's overlapped transfers on a named pipe, whose reads really
// stay pending while nothing was written: a bounded wait, then CancelIoEx;
// byte counts as GetOverlappedResult gives them. And ClearCommError's line
// errors in the port's terms.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "port/port.h"
#include "port/win32_io.h"

namespace {

using Clock = std::chrono::steady_clock;
using port::OverlappedIo;

// Both ends of a fresh named pipe, opened for overlapped I/O.
struct PipePair {
  PipePair() {
    // The process id keeps parallel runs apart and the serial number keeps pipes within one run
    // apart; the first pipe of a process ends in "-1".
    const std::string name = "\\\\.\\pipe\\uhf-overlapped-" +
                             std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(++serial);
    // The server end must exist before the client opens the name. Both ends need
    // FILE_FLAG_OVERLAPPED, or a read on an empty pipe would block inside ReadFile and no timeout
    // could end it.
    server = ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                nullptr);
    client = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
  }
  // A constructor that failed halfway leaves INVALID_HANDLE_VALUE in an end, and that end is
  // skipped.
  ~PipePair() {
    if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
    if (server != INVALID_HANDLE_VALUE) ::CloseHandle(server);
  }
  bool ok() const { return server != INVALID_HANDLE_VALUE && client != INVALID_HANDLE_VALUE; }
  static inline int serial = 0;
  HANDLE server = INVALID_HANDLE_VALUE;
  HANDLE client = INVALID_HANDLE_VALUE;
};

TEST(OverlappedIo, APendingReadIsCancelledAfterItsWaitAndTheRecordServesAgain) {
  PipePair pipe;
  ASSERT_TRUE(pipe.ok()) << ::GetLastError();
  OverlappedIo reads, writes;
  ASSERT_TRUE(reads.valid());

  const auto start = Clock::now();
  // Nothing has been written yet, so this read can end only by its 50 ms wait running out.
  const auto pending = reads.Read(pipe.client, 8, 50);
  const auto took = Clock::now() - start;
  EXPECT_EQ(pending.status, OverlappedIo::Status::TimedOut);
  EXPECT_EQ(pending.bytes, 0u);
  // The same record reads again below. That needs the cancelled read to be over, since the system
  // may write to the buffer and OVERLAPPED of a pending one.
  EXPECT_FALSE(reads.stuck());
  // The lower bound sits 5 ms under the wait to allow for coarse timers.
  EXPECT_GE(took, std::chrono::milliseconds(45));
  EXPECT_LT(took, std::chrono::milliseconds(OverlappedIo::kCancelWaitMs)) << "bounded wait";

  // The cancelled read took nothing: what is written next arrives whole.
  const std::uint8_t frame[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32};
  // The five bytes fit the pipe's 4096-byte buffer, so the write finishes with no reader waiting.
  const auto wrote = writes.Write(pipe.server, frame, sizeof frame, 1000);
  EXPECT_EQ(wrote.status, OverlappedIo::Status::Done);
  EXPECT_EQ(wrote.bytes, sizeof frame);
  // Asks for 8 bytes and gets 5: a byte-mode pipe hands over what is there, so only the count
  // tells how much of the buffer is valid.
  const auto got = reads.Read(pipe.client, 8, 1000);
  EXPECT_EQ(got.status, OverlappedIo::Status::Done);
  ASSERT_EQ(got.bytes, sizeof frame) << "the count GetOverlappedResult gives";
  EXPECT_EQ(std::string(reads.data(), reads.data() + got.bytes),
            std::string(frame, frame + sizeof frame));
}

TEST(OverlappedIo, AReadThatCompletesWithinItsWaitCountsItsBytes) {
  PipePair pipe;
  ASSERT_TRUE(pipe.ok()) << ::GetLastError();
  OverlappedIo reads, writes;
  HANDLE server = pipe.server;
  // The 30 ms sleep lets the read below start first and stay pending, well inside its 2000 ms
  // wait. The lambda captures nothing, as CreateThread needs a plain function pointer, so the
  // handle comes in as the argument.
  HANDLE thread = ::CreateThread(
      nullptr, 0,
      [](LPVOID handle) -> DWORD {
        ::Sleep(30);
        // The writer has its own record because reads is busy on the other thread.
        OverlappedIo late;
        const std::uint8_t bytes[] = {1, 2, 3};
        return late.Write(static_cast<HANDLE>(handle), bytes, 3, 1000).bytes;
      },
      server, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const auto got = reads.Read(pipe.client, 16, 2000);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  EXPECT_EQ(got.status, OverlappedIo::Status::Done);
  EXPECT_EQ(got.bytes, 3u);
  EXPECT_EQ(reads.data()[2], 3);
}

TEST(OverlappedIo, AFailedTransferSaysWhy) {
  PipePair pipe;
  ASSERT_TRUE(pipe.ok()) << ::GetLastError();
  ::CloseHandle(pipe.server);
  // Marks the end as closed, so that the destructor does not close the handle a second time.
  pipe.server = INVALID_HANDLE_VALUE;
  OverlappedIo reads;
  const auto got = reads.Read(pipe.client, 8, 100);
  EXPECT_EQ(got.status, OverlappedIo::Status::Failed);
  // A vanished far end must come back as Failed with the system's code, not as a timeout.
  EXPECT_EQ(got.error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

TEST(LineErrorsOf, ClearCommErrorFlagsBecomeLineErrors) {
  EXPECT_EQ(port::LineErrorsOf(0), 0u);
  EXPECT_EQ(port::LineErrorsOf(CE_OVERRUN), static_cast<unsigned>(port::kOverrun));
  EXPECT_EQ(port::LineErrorsOf(CE_FRAME | CE_RXPARITY),
            static_cast<unsigned>(port::kFraming | port::kParity));
  // Flags translate one by one and combine. CE_RXOVER, a full input queue, stays distinct from
  // CE_OVERRUN, a character lost before it reached the queue.
  EXPECT_EQ(port::LineErrorsOf(CE_BREAK | CE_RXOVER),
            static_cast<unsigned>(port::kBreak | port::kInputOverflow));
  EXPECT_EQ(port::LineErrorsOf(CE_TXFULL), 0u) << "not an input error";
}

}  // namespace
