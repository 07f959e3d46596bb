#include "link/serial.h"

#include <algorithm>
#include <chrono>

#include "port/com_names.h"

TSerial* SerialPort = nullptr;

namespace {

// Millisecond clock; differences are taken as unsigned 32-bit numbers so a
// wrap of the counter does not matter.
std::uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr auto kLook = std::chrono::milliseconds(2);  // longest time between two looks

}  // namespace

TSerial::TSerial() { ResetReply(); }

TSerial::~TSerial() {
  {
    std::lock_guard lk(mutex_);
    quit_ = true;
    receiving_ = false;
  }
  wake_.notify_all();
  if (ReceiverThread.joinable()) ReceiverThread.join();
  Close();
}

bool TSerial::Open(int n, int baud) {
  std::lock_guard lk(mutex_);
  if (handle_.valid()) return true;
  if (n < 1) return false;
  handle_ = port::Open(ResolveComPath(n), baud);
  return handle_.valid();
}

bool TSerial::Close() {
  std::lock_guard lk(mutex_);
  port::Close(handle_);
  return true;
}

bool TSerial::IsOpen() const {
  std::lock_guard lk(mutex_);
  return handle_.valid();
}

int TSerial::Send(const std::uint8_t* bytes, int count) {
  port::Handle h;
  {
    std::lock_guard lk(mutex_);
    h = handle_;
  }
  // Only the window thread opens and closes the port, so the handle stays
  // valid for the write without holding the lock for up to a second.
  return port::Write(h, bytes, count, kSendLimitMs);
}

int TSerial::InQueue() {
  std::lock_guard lk(mutex_);
  return port::InQueue(handle_);
}

int TSerial::ReadChunk(std::uint8_t* buffer, int max) {
  std::lock_guard lk(mutex_);
  return ReadChunkLocked(buffer, max);
}

// Called with mutex_ held: takes only what the queue already holds.
int TSerial::ReadChunkLocked(std::uint8_t* buffer, int max) {
  const int k = std::min(port::InQueue(handle_), max);
  if (k <= 0) return 0;
  return port::ReadNow(handle_, buffer, k);
}

void TSerial::PurgeInput() {
  std::lock_guard lk(mutex_);
  port::PurgeInput(handle_);
}

void TSerial::StartReceiver() {
  ReceiverThread = std::thread([this] { ReceiveLoop(); });
}

// Called with mutex_ held.
void TSerial::ResumeReceiver() {
  receiving_ = true;
  wake_.notify_one();
}

// Called with mutex_ held. The receive thread reads and feeds only while it
// holds the lock and sees receiving_, so once this returns it is parked at a
// pass boundary and no byte it has not fed yet can reach a later reply.
void TSerial::SuspendReceiver() { receiving_ = false; }

bool TSerial::SendAndWait(const std::uint8_t* frame, int count, ReplyRule rule) {
  std::unique_lock lk(mutex_);
  if (FirstExchange) StartReceiver();
  FirstExchange = false;
  // Reset and purge while the receive thread is parked, then wake it. A
  // reply must echo the command code (frame position 3) at its position 3.
  ResetReply(rule, count > 3 ? frame[3] : kAnyCommand);
  port::PurgeInput(handle_);
  ResumeReceiver();
  lk.unlock();

  // A frame that did not go out whole (closed port, line error, write time
  // limit) can get no reply: fail now instead of waiting out the limit.
  const bool sent = count > 0 && Send(frame, count) == count;
  ExchangeStart = NowMs();

  lk.lock();
  if (!sent) {
    FrameState.store(2);
    SuspendReceiver();
    return false;
  }
  for (;;) {
    const std::uint32_t elapsed = NowMs() - ExchangeStart;
    const auto limit = static_cast<std::uint32_t>(replyLimitMs_);
    if (elapsed >= limit || FrameState.load() == 2) {
      FrameState.store(2);
      SuspendReceiver();
      return false;
    }
    if (FrameState.load() == 1) {
      SuspendReceiver();
      return true;
    }
    // Woken early when the reply completes.
    const auto left = std::chrono::milliseconds(limit - elapsed);
    progress_.wait_for(lk, std::min<std::chrono::milliseconds>(kLook, left));
  }
}

void TSerial::ReceiveLoop() {
  std::unique_lock lk(mutex_);
  for (;;) {
    wake_.wait(lk, [this] { return receiving_ || quit_; });
    if (quit_) return;
    const port::Handle h = handle_;
    lk.unlock();
    // Returns as soon as bytes arrive, else after one look interval.
    const bool readable = port::WaitReadable(h, static_cast<int>(kLook.count()));
    lk.lock();
    if (!readable || !receiving_ || quit_ || handle_.fd != h.fd) continue;

    std::uint8_t pass[kPassBytes] = {};
    const int got = ReadChunkLocked(pass, kPassBytes);
    // Bytes after completion or timeout are dropped.
    if (FrameState.load() != 0) continue;
    for (int i = 0; i < got; ++i) FeedByte(pass[i]);
    if (FrameState.load() == 1) progress_.notify_one();
  }
}
