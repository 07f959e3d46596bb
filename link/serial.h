// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/exchange.h"
#include "port/port.h"
#include "wire/reply_assembler.h"

// The program's link to the reader: one serial port, a receive thread that
// assembles reply frames, and one request/reply exchange at a time.
class TSerial : public TReplyAssembler, public exchange::Exchanger {
 public:
  static constexpr int kReplyLimitMs = 2000;
  static constexpr int kSendLimitMs = 1000;
  static constexpr int kPassBytes = 10;
  // What the receive thread reads at once, then feeds in passes.
  static constexpr int kTakeBytes = 256;
  // The most bytes one exchange takes off the line: room for noise, late
  // replies and the longest reply. A peer that sends more is left unread
  // (it meets the transport's flow control) until the exchange ends at
  // its limit, so memory and the byte count stay bounded.
  static constexpr int kMostBytesTaken = 4 * kRxBufferSize;

  TSerial();
  virtual ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // Opens COMn at the given baud rate; true at once if already open.
  bool Open(int n, int baud);
  // Opens a port by name ("COM3", a device path, "sim"); true at once if
  // already open. Why it failed is in LastOpenError().
  bool Open(const std::string& name, int baud);
  const port::OpenError& LastOpenError() const { return openError_; }
  // Takes over a port opened elsewhere (a network connect run on a thread
  // of its own); false, and the port closed, when one is open already.
  bool Adopt(std::unique_ptr<port::Port> opened);
  // Always true; harmless when already closed.
  bool Close();
  bool IsOpen() const;
  // True once the open device has gone away; it stays open until Close().
  bool PortLost() const;
  // Looks at the open port now (hang-up, I/O error, device node gone), for
  // a watch while no exchange runs: true when the device has gone away.
  // False when no port is open.
  bool CheckPortLost();
  // What the operator should know about the open line (port::Port::Note,
  // e.g. that a network line is not exclusive); empty when closed.
  std::string PortNote() const;
  // What the far end said as it closed the line (port::Port::Farewell).
  std::string PortFarewell() const;
  // Bytes written (0 when closed or the write did not complete in 1000 ms).
  int Send(const std::uint8_t* bytes, int count);
  // Bytes read (0..max) of what has already arrived; 0 when closed.
  int ReadChunk(std::uint8_t* buffer, int max);
  // Bytes waiting in the input queue; 0 when closed.
  int InQueue();
  void PurgeInput();

  // Sends one command frame and waits for one whole reply in RxBuffer: a
  // reply that echoes the frame's command code (position 3), complete by
  // the rule for that command. The outcome says what happened: a closed
  // port, a frame not written whole or a device gone fail at once; else the
  // reply, or none within the reply limit (2000 ms).
  // After an exchange that got no reply, the next one first lets the line
  // settle: the old reply may still come, and with the same command code it
  // would pass for the new one. It waits until the line has been quiet for
  // half the reply limit since that exchange ended (or since the last byte
  // that came), at most one reply limit, and discards what arrives
  // meanwhile (Result::lateBytes).
  exchange::Result Exchange(const std::uint8_t* frame, int count);
  exchange::Result Exchange(std::span<const std::uint8_t> frame);
  exchange::Result Exchange(const CommandFrame& frame) override;
  // The same, true when a reply arrived.
  bool SendAndWait(const std::uint8_t* frame, int count);
  bool SendAndWait(const std::uint8_t* frame, int count, ReplyRule rule);

  // From any thread: the exchange now waiting, and every later one, end at
  // once with no reply (later ones send nothing). For a program told to
  // stop, which must not wait out the reply limit.
  void AbandonExchanges();
  // The same once *stop holds (a flag a signal handler sets; null: none).
  // The link looks at it as it waits, without a thread of its own: at the
  // start of every exchange and whenever the receive thread wakes, at
  // least every 100 ms or so while an exchange waits.
  void AbandonWhen(const std::atomic<bool>* stop);

  // Every frame sent and every reply (or failure) goes to each tap.
  void AddTap(exchange::Tap* tap);
  void RemoveTap(exchange::Tap* tap);

  // How long an exchange waits for its reply (kReplyLimitMs unless set).
  void SetReplyLimit(int ms) { replyLimitMs_ = ms; }
  int ReplyLimit() const { return replyLimitMs_; }
  // The tests' name for the same seam.
  void SetReplyLimitForTesting(int ms) { SetReplyLimit(ms); }
  // True once the first exchange has started the receive thread.
  bool ReceiverStarted() const { return !FirstExchange; }
  std::thread::id ReceiverId() const { return ReceiverThread.get_id(); }

 private:
  exchange::Result RunExchange(const std::uint8_t* frame, int count, ReplyRule rule);
  int SettleLine(std::unique_lock<std::mutex>& lk);
  exchange::Result Finish(exchange::Outcome outcome, exchange::Clock::time_point sentAt,
                          exchange::Clock::time_point endedAt);
  void StartReceiver();
  void ResumeReceiver();
  void SuspendReceiver();
  void ReceiveLoop();
  bool TakePasses();
  port::WaitResult AwaitBytes(port::Port& p, int count, bool trickles, bool started);
  int ReadChunkLocked(std::uint8_t* buffer, int max);
  bool NoteStop();
  void Report(const exchange::TapEvent& event);

  bool FirstExchange = true;
  std::uint32_t ExchangeStart = 0;
  int replyLimitMs_ = kReplyLimitMs;
  int baud_ = 9600;  // of the open line: how long the bytes of a reply take
  port::OpenError openError_;
  std::vector<exchange::Tap*> taps_;

  // Guards the port, the reply state while the receive thread feeds it, and
  // the hand-off fields below.
  mutable std::mutex mutex_;
  std::condition_variable wake_;             // receive thread: an exchange began
  std::condition_variable progress_;         // window thread: the reply advanced
  bool receiving_ = false;                   // the receive thread may read
  bool quit_ = false;                        // only at destruction
  bool lost_ = false;                        // the device went away during an exchange
  bool abandoned_ = false;                   // AbandonExchanges() was called
  const std::atomic<bool>* stop_ = nullptr;  // AbandonWhen()
  bool receiverWaiting_ = false;             // the receive thread waits on the port unlocked
  bool closeWaiting_ = false;                // Close waits for that wait to end
  std::condition_variable idle_;             // Close: the receive thread is off the port
  exchange::Clock::time_point completedAt_;
  bool settle_ = false;  // the last exchange got no reply: settle first
  exchange::Clock::time_point settleFrom_;
  int lateBytes_ = 0;
  int arrived_ = 0;  // raw bytes of this exchange, the first kept below
  // The last reply's bytes came one by one at the line's pace.
  bool trickles_ = false;
  int firstCount_ = 1;  // the bytes the receive thread first waited for
  int lingerFor_ = 0;   // after a reply: wait on the port for that many once
  std::array<std::uint8_t, exchange::Result::kFirstBytesKept> firstArrived_{};
  std::unique_ptr<port::Port> port_;
  std::thread ReceiverThread;
};

// The program's single link object.
extern TSerial* SerialPort;
