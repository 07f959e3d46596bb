#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "link/port.h"
#include "link/reply_assembler.h"

// The program's link to the reader: one serial port, a receive thread that
// assembles reply frames, and one request/reply exchange at a time.
class TSerial : public TReplyAssembler {
 public:
  static constexpr int kReplyLimitMs = 2000;
  static constexpr int kSendLimitMs = 1000;
  static constexpr int kPassBytes = 10;

  TSerial();
  virtual ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // Opens COMn at the given baud rate; true at once if already open.
  bool Open(int n, int baud);
  // Always true; harmless when already closed.
  bool Close();
  bool IsOpen() const;
  // Bytes written (0 when closed or the write did not complete in 1000 ms).
  int Send(const std::uint8_t* bytes, int count);
  // Bytes read (0..max) of what has already arrived; 0 when closed.
  int ReadChunk(std::uint8_t* buffer, int max);
  // Bytes waiting in the input queue; 0 when closed.
  int InQueue();
  void PurgeInput();

  // Sends one command frame and waits for one whole reply in RxBuffer: a
  // reply that echoes the frame's command code (position 3). False at once
  // when the frame was not written whole, else when no such reply arrived
  // within the reply limit (2000 ms).
  bool SendAndWait(const std::uint8_t* frame, int count,
                   ReplyRule rule = ReplyRule::LengthByte);

  // Test seam: shortens (or restores) the reply limit.
  void SetReplyLimitForTesting(int ms) { replyLimitMs_ = ms; }
  // True once the first exchange has started the receive thread.
  bool ReceiverStarted() const { return !FirstExchange; }
  std::thread::id ReceiverId() const { return ReceiverThread.get_id(); }

 private:
  void StartReceiver();
  void ResumeReceiver();
  void SuspendReceiver();
  void ReceiveLoop();
  int ReadChunkLocked(std::uint8_t* buffer, int max);

  bool FirstExchange = true;
  std::uint32_t ExchangeStart = 0;
  int replyLimitMs_ = kReplyLimitMs;

  // Guards the port handle, the reply state while the receive thread feeds
  // it, and the hand-off flags below.
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // receive thread: an exchange began
  std::condition_variable progress_;  // window thread: the reply advanced
  bool receiving_ = false;            // the receive thread may read
  bool quit_ = false;                 // only at destruction
  port::Handle handle_;
  std::thread ReceiverThread;
};

// The program's single link object.
extern TSerial* SerialPort;
