// SPDX-License-Identifier: Apache-2.0
#include "link/serial.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include "port/com_names.h"

TSerial* SerialPort = nullptr;

namespace {

using exchange::Clock;
using exchange::Outcome;

// Millisecond clock; differences are taken as unsigned 32-bit numbers so a
// wrap of the counter does not matter.
std::uint32_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Longest time between two looks while the line settles.
constexpr auto kLook = std::chrono::milliseconds(2);
// The receive thread's longest wait on the port beyond the line time of
// the bytes it waits for, so that Close and the destructor find it back
// soon after an exchange that got no reply. A reply's bytes end the wait as
// soon as they are all in.
constexpr auto kReceiveWait = std::chrono::milliseconds(20);
// The most line time one such wait allows for.
constexpr auto kMostLineWait = std::chrono::milliseconds(80);

}  // namespace

namespace exchange {

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Reply: return "reply";
    case Outcome::NoReply: return "no reply";
    case Outcome::PortClosed: return "port closed";
    case Outcome::PortLost: return "port lost";
    case Outcome::NotWritten: return "not written";
  }
  return "?";
}

}  // namespace exchange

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
  if (n < 1) {
    std::lock_guard lk(mutex_);
    if (port_) return true;
    openError_ = port::OpenError{port::OpenFailure::NotFound, 0, ComPortName(n), {}};
    return false;
  }
  return Open(ComPortName(n), baud);
}

bool TSerial::Open(const std::string& name, int baud) {
  std::lock_guard lk(mutex_);
  if (port_) return true;
  port_ = port::Open(name, baud, &openError_);
  baud_ = baud;
  lost_ = false;
  return port_ != nullptr;
}

bool TSerial::Adopt(std::unique_ptr<port::Port> opened) {
  std::lock_guard lk(mutex_);
  if (port_ || !opened) return false;
  port_ = std::move(opened);
  openError_ = {};
  lost_ = false;
  return true;
}

bool TSerial::Close() {
  std::unique_lock lk(mutex_);
  // The receive thread may be waiting on the port outside the lock; it is
  // back within its longest wait, and parked for good once it sees the
  // port gone.
  closeWaiting_ = true;
  idle_.wait(lk, [this] { return !receiverWaiting_; });
  closeWaiting_ = false;
  port_.reset();
  lost_ = false;
  return true;
}

void TSerial::AbandonExchanges() {
  {
    std::lock_guard lk(mutex_);
    abandoned_ = true;
  }
  progress_.notify_all();
}

void TSerial::AbandonWhen(const std::atomic<bool>* stop) {
  std::lock_guard lk(mutex_);
  stop_ = stop;
}

// Called with mutex_ held: true once the exchanges are abandoned, by
// AbandonExchanges() or by the stop flag.
bool TSerial::NoteStop() {
  if (!abandoned_ && stop_ && stop_->load()) abandoned_ = true;
  return abandoned_;
}

bool TSerial::IsOpen() const {
  std::lock_guard lk(mutex_);
  return port_ != nullptr;
}

bool TSerial::PortLost() const {
  std::lock_guard lk(mutex_);
  return port_ && (lost_ || port_->HungUp());
}

bool TSerial::CheckPortLost() {
  std::lock_guard lk(mutex_);
  return port_ && (lost_ || !port_->CheckLine());
}

std::string TSerial::PortNote() const {
  std::lock_guard lk(mutex_);
  return port_ ? port_->Note() : std::string();
}

std::string TSerial::PortFarewell() const {
  std::lock_guard lk(mutex_);
  return port_ ? port_->Farewell() : std::string();
}

int TSerial::Send(const std::uint8_t* bytes, int count) {
  port::Port* p = nullptr;
  {
    std::lock_guard lk(mutex_);
    p = port_.get();
  }
  // Only the window thread opens and closes the port, so it stays open for
  // the write without holding the lock for up to a second.
  return p ? p->Write(bytes, count, kSendLimitMs) : 0;
}

int TSerial::InQueue() {
  std::lock_guard lk(mutex_);
  return port_ ? port_->InQueue() : 0;
}

int TSerial::ReadChunk(std::uint8_t* buffer, int max) {
  std::lock_guard lk(mutex_);
  return ReadChunkLocked(buffer, max);
}

// Called with mutex_ held: takes only what the queue already holds (a
// port's ReadNow never waits for more).
int TSerial::ReadChunkLocked(std::uint8_t* buffer, int max) {
  return port_ ? port_->ReadNow(buffer, max) : 0;
}

void TSerial::PurgeInput() {
  std::lock_guard lk(mutex_);
  if (port_) port_->PurgeInput();
}

void TSerial::AddTap(exchange::Tap* tap) {
  if (tap && std::find(taps_.begin(), taps_.end(), tap) == taps_.end()) taps_.push_back(tap);
}

void TSerial::RemoveTap(exchange::Tap* tap) {
  taps_.erase(std::remove(taps_.begin(), taps_.end(), tap), taps_.end());
}

void TSerial::Report(const exchange::TapEvent& event) {
  for (exchange::Tap* tap : taps_) tap->OnFrame(event);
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

bool TSerial::SendAndWait(const std::uint8_t* frame, int count) {
  return Exchange(frame, count).Replied();
}

bool TSerial::SendAndWait(const std::uint8_t* frame, int count, ReplyRule rule) {
  return RunExchange(frame, count, rule).Replied();
}

exchange::Result TSerial::Exchange(std::span<const std::uint8_t> frame) {
  return Exchange(frame.data(), static_cast<int>(frame.size()));
}

exchange::Result TSerial::Exchange(const CommandFrame& frame) {
  return Exchange(frame.data(), frame.count);
}

exchange::Result TSerial::Exchange(const std::uint8_t* frame, int count) {
  const ReplyRule rule = count > wire::kCodePosition ? ReplyRuleFor(frame[wire::kCodePosition])
                                                     : ReplyRule::LengthByte;
  return RunExchange(frame, count, rule);
}

exchange::Result TSerial::RunExchange(const std::uint8_t* frame, int count, ReplyRule rule) {
  std::unique_lock lk(mutex_);
  if (FirstExchange) StartReceiver();
  FirstExchange = false;
  // Reset and purge while the receive thread is parked, then wake it. A
  // reply must echo the command code (frame position 3) at its position 3.
  ResetReply(rule, count > wire::kCodePosition ? frame[wire::kCodePosition] : kAnyCommand);
  arrived_ = 0;
  const bool open = port_ != nullptr;
  const bool goneBefore = open && (lost_ || port_->HungUp());
  const bool abandoned = NoteStop();
  lateBytes_ = 0;
  if (open && !goneBefore && !abandoned && settle_) lateBytes_ = SettleLine(lk);
  settle_ = false;
  if (open && !goneBefore && !abandoned) {
    port_->BeginExchange();
    port_->PurgeInput();
    ResumeReceiver();
  }
  lk.unlock();

  // A frame that did not go out whole (closed port, device gone, line
  // error, write time limit) can get no reply: fail now instead of waiting
  // out the limit.
  const int sent = open && !goneBefore && !abandoned && count > 0 ? Send(frame, count) : 0;
  ExchangeStart = NowMs();
  const Clock::time_point sentAt = Clock::now();
  if (!taps_.empty() && sent > 0) {
    exchange::TapEvent e;
    e.at = sentAt;
    e.bytes = {frame, static_cast<std::size_t>(sent)};
    e.limitMs = replyLimitMs_;
    Report(e);
  }

  lk.lock();
  if (!open) return Finish(Outcome::PortClosed, sentAt, sentAt);
  if (abandoned) return Finish(Outcome::NoReply, sentAt, sentAt);
  if (goneBefore || port_->HungUp()) return Finish(Outcome::PortLost, sentAt, sentAt);
  if (sent != count || count <= 0) return Finish(Outcome::NotWritten, sentAt, sentAt);
  const auto limit = static_cast<std::uint32_t>(replyLimitMs_);
  for (;;) {
    if (FrameState.load() == frame_state::kComplete)
      return Finish(Outcome::Reply, sentAt, completedAt_);
    if (lost_) return Finish(Outcome::PortLost, sentAt, Clock::now());
    if (NoteStop()) return Finish(Outcome::NoReply, sentAt, Clock::now());
    const std::uint32_t elapsed = NowMs() - ExchangeStart;
    if (elapsed >= limit) {
      // What came while the receive thread waited for more counts too: a
      // reply whole at the limit, or the first bytes of one that was not.
      if (receiving_ && TakePasses()) return Finish(Outcome::Reply, sentAt, completedAt_);
      return Finish(Outcome::NoReply, sentAt, Clock::now());
    }
    // Woken once: when the reply is whole, the device goes away or the
    // exchange is abandoned; else at the limit.
    progress_.wait_for(lk, std::chrono::milliseconds(limit - elapsed));
  }
}

// Called with mutex_ held (and released for the taps). Ends the exchange:
// the receive thread is parked and the state says whether a reply came.
exchange::Result TSerial::Finish(Outcome outcome, Clock::time_point sentAt,
                                 Clock::time_point endedAt) {
  if (outcome != Outcome::Reply) FrameState.store(frame_state::kTimedOut);
  SuspendReceiver();
  // The receive thread runs from before the write: a reply may be whole
  // before the write's end was stamped. It counts as at the write's end,
  // so no reply is ever earlier than its command.
  endedAt = std::max(endedAt, sentAt);
  unsigned lineErrors = 0;
  if (port_) {
    port_->EndExchange();
    lineErrors = port_->TakeLineErrors();
  }
  exchange::Result r;
  r.outcome = outcome;
  r.reply = std::span<const std::uint8_t>(
      RxBuffer, static_cast<std::size_t>(std::clamp(RxCount, 0, std::int32_t{kRxBufferSize})));
  r.roundTrip = std::chrono::duration_cast<std::chrono::microseconds>(endedAt - sentAt);
  r.strayReplies = StrayReplies;
  r.lateBytes = lateBytes_;
  if (outcome == Outcome::NoReply && !abandoned_) {
    settle_ = true;
    settleFrom_ = Clock::now();
  }
  r.arrived = arrived_;
  r.firstArrived = firstArrived_;
  if (taps_.empty()) return r;
  std::unique_lock lk(mutex_, std::adopt_lock);
  lk.unlock();  // the receive thread is parked: the reply stays as it is
  if (lineErrors != 0) {
    // Bytes lost or garbled on the line explain a reply that went wrong.
    exchange::TapEvent line;
    line.kind = exchange::TapEvent::Kind::LineError;
    line.at = endedAt;
    line.lineErrors = lineErrors;
    Report(line);
  }
  if (r.strayReplies > 0) {
    exchange::TapEvent stray;
    stray.kind = exchange::TapEvent::Kind::Stray;
    stray.at = endedAt;
    stray.strayReplies = r.strayReplies;
    Report(stray);
  }
  exchange::TapEvent e;
  e.kind = r.Replied() ? exchange::TapEvent::Kind::Reply : exchange::TapEvent::Kind::Failure;
  e.at = r.Replied() ? endedAt : Clock::now();
  e.bytes = r.reply.Bytes();
  e.outcome = outcome;
  e.roundTrip = r.roundTrip;
  e.limitMs = replyLimitMs_;
  if (!r.Replied()) {
    e.arrived = r.arrived;
    e.firstArrived = std::span<const std::uint8_t>(
        r.firstArrived.data(),
        static_cast<std::size_t>(std::min(r.arrived, exchange::Result::kFirstBytesKept)));
  }
  Report(e);
  lk.lock();
  lk.release();
  return r;
}

// Called with mutex_ held and the receive thread parked; lets the lock go
// between looks. The bytes discarded.
int TSerial::SettleLine(std::unique_lock<std::mutex>& lk) {
  const auto quiet = std::chrono::milliseconds(replyLimitMs_ / 2);
  const auto until = Clock::now() + std::chrono::milliseconds(replyLimitMs_);
  auto lastByte = settleFrom_;
  int discarded = 0;
  std::uint8_t bytes[kTakeBytes];
  for (;;) {
    if (!port_ || lost_ || NoteStop() || port_->HungUp()) break;
    const int n = port_->ReadNow(bytes, kTakeBytes);
    const auto now = Clock::now();
    if (n > 0) {
      discarded = std::min<long long>(std::numeric_limits<int>::max(), 0LL + discarded + n);
      lastByte = now;
    }
    if (now - lastByte >= quiet || now >= until) break;
    if (n > 0) continue;
    progress_.wait_for(lk, kLook);
  }
  return discarded;
}

void TSerial::ReceiveLoop() {
  std::unique_lock lk(mutex_);
  for (;;) {
    if (quit_) return;
    bool ended = receiving_ && !abandoned_ && NoteStop();
    // Parked between exchanges, once the reply is whole and at the byte
    // bound: bytes after a reply are not taken (the next exchange purges
    // them).
    const bool take = receiving_ && port_ && arrived_ < kMostBytesTaken && !abandoned_ &&
                      FrameState.load() == frame_state::kWaiting;
    if (!ended && !take && lingerFor_ > 0 && port_) {
      // Right after a reply the next exchange often follows at once: its
      // reply's first bytes are waited for on the port a while, so that
      // they wake this thread themselves. Once only: bytes that come with
      // no exchange to take them are left where they are.
      const int count = std::exchange(lingerFor_, 0);
      port::Port* const p = port_.get();
      receiverWaiting_ = true;
      lk.unlock();
      p->WaitForBytes(count, static_cast<int>(kReceiveWait.count()));
      lk.lock();
      receiverWaiting_ = false;
      if (closeWaiting_) idle_.notify_all();
      continue;
    }
    if (!ended && !take) {
      // A stop flag is looked at while an exchange waits, however it waits.
      if (receiving_ && stop_)
        wake_.wait_for(lk, kReceiveWait);
      else
        wake_.wait(lk);
      continue;
    }
    if (take) {
      port::Port* const p = port_.get();
      const int count = std::clamp(LeastBytesToCome(), 1, kMostBytesTaken - arrived_);
      const bool trickles = trickles_, started = arrived_ > 0;
      if (!started) firstCount_ = trickles ? 1 : count;
      receiverWaiting_ = true;
      lk.unlock();
      const port::WaitResult waited = AwaitBytes(*p, count, trickles, started);
      lk.lock();
      receiverWaiting_ = false;
      if (closeWaiting_) idle_.notify_all();
      if (!receiving_ || quit_ || port_.get() != p) continue;
      if (waited == port::WaitResult::HungUp) {
        // The device went away: the exchange ends now, not at its limit.
        lost_ = true;
        SuspendReceiver();
        ended = true;
      } else if (waited == port::WaitResult::Readable) {
        const int before = arrived_;
        ended = TakePasses();
        // No more than the wait asked for (and the byte on its way): the
        // bytes trickle in at the line's pace.
        trickles_ = arrived_ - before <= count + 1;
        if (FrameState.load() == frame_state::kComplete) lingerFor_ = firstCount_;
      }
    }
    if (ended) {
      // Woken after the lock is let go, so the exchange does not wake only
      // to wait for it.
      lk.unlock();
      progress_.notify_all();
      lk.lock();
    }
  }
}

// Called without the lock, on the receive thread: waits for count bytes
// (what the reply still lacks at least), all at once, as its header
// announces them: one wake for them instead of one per byte. started: the
// reply's first bytes are in.
port::WaitResult TSerial::AwaitBytes(port::Port& p, int count, bool trickles, bool started) {
  using std::chrono::microseconds;
  const auto byteTime = microseconds(10'000'000LL / std::max(baud_, 1));  // 10 bits a byte
  const auto lineTime = std::min<microseconds>(count * byteTime, kMostLineWait);
  auto inMs = [](microseconds t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count()) + 1;
  };
  if (!trickles || count <= 1) return p.WaitForBytes(count, inMs(kReceiveWait + lineTime));
  // The line brings its bytes one by one at its pace, so they cannot all
  // be in before the line time of those still missing. When a reply
  // starts is the reader's business, though: that is waited for. A burst
  // is not made to wait.
  int queued = p.InQueue();
  if (queued == 0 && !started) {
    const port::WaitResult first = p.WaitForBytes(1, inMs(kReceiveWait));
    if (first != port::WaitResult::Readable) return first;
    queued = p.InQueue();
  }
  // Before the length fields are in, the count is the shortest reply's:
  // slept through whole. Once they are, it is the reply's rest: slept
  // through to its last byte, which itself wakes the wait, so the reply is
  // taken the moment it is whole.
  const int missing = count - queued - (started ? 1 : 0);
  if (missing > 0 && queued <= 1)
    std::this_thread::sleep_for(std::min<microseconds>(missing * byteTime, kMostLineWait));
  return p.WaitForBytes(count, inMs(kReceiveWait + byteTime));
}

// Called with mutex_ held. Takes what has arrived with one read and feeds
// it in passes of at most kPassBytes; stops at the pass that completes the
// reply (the rest of what was read is dropped, as later bytes are), when
// the queue is empty, after kReadsAtOnce reads (so the exchange can look at
// its clock under a peer that never pauses), or at kMostBytesTaken. True
// when this completed the reply.
bool TSerial::TakePasses() {
  constexpr int kReadsAtOnce = 16;
  std::uint8_t arrived[kTakeBytes];
  for (int reads = 0; reads < kReadsAtOnce; ++reads) {
    const int room = std::min(kTakeBytes, kMostBytesTaken - arrived_);
    if (room <= 0) return false;
    const int got = ReadChunkLocked(arrived, room);
    if (got <= 0) return false;
    for (int at = 0; at < got; at += kPassBytes) {
      // Bytes after completion or timeout are dropped.
      if (FrameState.load() != frame_state::kWaiting) return false;
      const int end = std::min(got, at + kPassBytes);
      for (int i = at; i < end; ++i) {
        if (arrived_ < exchange::Result::kFirstBytesKept) firstArrived_[arrived_] = arrived[i];
        ++arrived_;
        FeedByte(arrived[i]);
      }
      if (FrameState.load() == frame_state::kComplete) {
        completedAt_ = Clock::now();
        return true;
      }
    }
    if (got < room) return false;  // the queue is empty
  }
  return false;
}
