// SPDX-License-Identifier: Apache-2.0
#include "sim/virtual_reader.h"

#include "port/loopback.h"
#include "sim/command_parser.h"
#include "wire/trace_line.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// One byte at 9600 baud with start and stop bit: 10 bits.
constexpr auto kByteTime = std::chrono::nanoseconds(10'000'000'000LL / 9600);
// Short enough for a prompt Stop, long enough not to spin.
constexpr int kPollMs = 20;
// A frame left incomplete this long (about 100 byte times) is given up, as
// the reader's receiver would after an idle line.
constexpr auto kIdleDrop = std::chrono::milliseconds(100);
// How long a write may wait for room in the line before the bytes are lost.
constexpr int kWriteWaitMs = 200;

// Writes all bytes unless the line stays full for kWriteWaitMs.
bool WriteAll(port::Port& line, const std::uint8_t* bytes, int count) {
  while (count > 0) {
    const int written = line.Write(bytes, count, kWriteWaitMs);
    if (written <= 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

// " 7C 01 ..." with the password bytes of a parameter frame masked.
std::string TraceBytes(const std::vector<std::uint8_t>& bytes, bool revealSecrets) {
  return bytes.empty() ? std::string() : " " + wire::MaskedHex(bytes, revealSecrets);
}

}  // namespace

namespace {

// Two replies driven onto the line at once, half a byte apart: what the
// receiver sees (here: each byte of one ANDed with the other's byte seen
// half a byte late, nibbles swapped). The header byte survives (CC is its
// own nibble swap), so the client sees a reply start that does not add up.
std::vector<std::uint8_t> Collide(std::vector<std::uint8_t> reply,
                                  const std::vector<std::uint8_t>& other) {
  if (other.size() > reply.size()) reply.resize(other.size(), 0xFF);
  for (std::size_t i = 0; i < other.size(); ++i) {
    const std::uint8_t late = static_cast<std::uint8_t>(other[i] << 4 | other[i] >> 4);
    reply[i] = static_cast<std::uint8_t>(reply[i] & late);
  }
  return reply;
}

}  // namespace

VirtualReader::VirtualReader(Options options)
    : options_(std::move(options)), paced_(options_.paced) {
  state_.address = options_.address;
  state_.version = options_.version;
  state_.chosenEpcs = options_.epcs;
  state_.chosenTids = options_.tids;
  state_.SetTagCount(options_.tagCount);
  for (const std::uint16_t address : options_.busAddresses) {
    ReaderState other;
    other.address = address;
    other.version = options_.version;
    other.SetTagCount(options_.tagCount);
    busReaders_.push_back(std::move(other));
  }
}

VirtualReader::~VirtualReader() { Stop(); }

bool VirtualReader::StartServing(std::shared_ptr<port::Port> line, Lines lines,
                                 std::string slavePath) {
  {
    std::lock_guard lock(mutex_);
    line_ = std::move(line);
    lines_ = lines;
    slavePath_ = std::move(slavePath);
    started_ = Clock::now();
    stop_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool VirtualReader::Serve(std::unique_ptr<port::Port> deviceEnd) {
  if (thread_.joinable() || !deviceEnd) return false;
  return StartServing(std::move(deviceEnd), Lines::Fixed, {});
}

bool VirtualReader::StartInProcess(const std::string& name) {
  if (thread_.joinable() || !port::IsLoopbackName(name)) return false;
  for (const auto& served : port::LoopbackNames()) {
    if (served == name) return false;
  }
  {
    std::lock_guard lock(mutex_);
    inProcessName_ = name;
  }
  StartServing(nullptr, Lines::InProcess, {});
  port::RegisterLoopback(name, [this](std::unique_ptr<port::Port> deviceEnd) {
    return AttachClient(std::move(deviceEnd));
  });
  return true;
}

bool VirtualReader::StartForClients() {
  if (thread_.joinable()) return false;
  return StartServing(nullptr, Lines::InProcess, {});
}

bool VirtualReader::AttachClient(std::unique_ptr<port::Port> deviceEnd) {
  std::lock_guard lock(mutex_);
  // The last client's end still there: one client at a time.
  if (stop_ || (line_ && !line_->HungUp())) return false;
  line_ = std::move(deviceEnd);
  wakeCv_.notify_all();
  return true;
}

void VirtualReader::StopThread() {
  // First the name: once withdrawn, no open reaches AttachClient any more.
  std::string name;
  {
    std::lock_guard lock(mutex_);
    name.swap(inProcessName_);
    stop_ = true;
  }
  if (!name.empty()) port::UnregisterLoopback(name);
  wakeCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard write(writeMutex_);
  std::lock_guard lock(mutex_);
  line_.reset();
  slavePath_.clear();
}

void VirtualReader::Stop() {
  StopThread();
  WithdrawPublications(false);
}

void VirtualReader::Vanish() {
  StopThread();
  WithdrawPublications(true);
}

void VirtualReader::WithdrawPublications(bool vanished) {
  std::vector<std::unique_ptr<Publication>> publications;
  {
    std::lock_guard lock(mutex_);
    if (vanished) {
      // They stay listed: Stop() still takes the links back.
      for (auto& publication : publications_) publication->Abandon();
      return;
    }
    publications.swap(publications_);
  }
  for (auto& publication : publications) publication->Withdraw();
}

std::string VirtualReader::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

std::string VirtualReader::PortName() const {
  std::lock_guard lock(mutex_);
  return inProcessName_.empty() ? slavePath_ : inProcessName_;
}

void VirtualReader::SetPaced(bool paced) { paced_ = paced; }

void VirtualReader::SetFault(Fault fault, int delayMs, int count) {
  std::lock_guard lock(mutex_);
  fault_ = count == 0 ? Fault::None : fault;
  faultDelayMs_ = delayMs;
  faultCount_ = count;
}

void VirtualReader::ClearFault() { SetFault(Fault::None); }

void VirtualReader::ReplyNextWith(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(bytes));
}

void VirtualReader::SendRaw(const std::vector<std::uint8_t>& bytes) { Transmit(nullptr, bytes); }

std::vector<std::vector<std::uint8_t>> VirtualReader::ReceivedFrames() const {
  std::lock_guard lock(mutex_);
  return {received_.begin(), received_.end()};
}

void VirtualReader::ClearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

std::chrono::steady_clock::time_point VirtualReader::LastReplyEnd() const {
  std::lock_guard lock(mutex_);
  return lastReplyEnd_;
}

std::uint64_t VirtualReader::RepliesSent() const {
  std::lock_guard lock(mutex_);
  return repliesSent_;
}

std::uint16_t VirtualReader::Address() const {
  std::lock_guard lock(mutex_);
  return state_.address;
}

std::vector<std::uint16_t> VirtualReader::BusAddresses() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> addresses{state_.address};
  for (const ReaderState& other : busReaders_) addresses.push_back(other.address);
  return addresses;
}

std::array<std::uint8_t, 28> VirtualReader::Parameters() const {
  std::lock_guard lock(mutex_);
  return state_.parameters;
}

void VirtualReader::SetTagCount(int n) {
  std::lock_guard lock(mutex_);
  state_.SetTagCount(n);
}

std::vector<std::uint8_t> VirtualReader::Bank(int tag, int bank) const {
  std::lock_guard lock(mutex_);
  if (tag < 0 || tag >= static_cast<int>(state_.tags.size()) || bank < 0 || bank > 3) {
    return {};
  }
  return state_.tags[tag].banks[bank];
}

double VirtualReader::LogMs() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
}

void VirtualReader::LogFrameLocked(bool command, const std::vector<std::uint8_t>& bytes) {
  if (!options_.log) return;
  *options_.log << wire::TraceLine(
                       LogMs(), command ? wire::TraceKind::Command : wire::TraceKind::Reply,
                       bytes.data(), static_cast<int>(bytes.size()), options_.revealSecrets)
                << std::endl;
}

void VirtualReader::LogNoteLocked(const std::string& text, const std::vector<std::uint8_t>& bytes) {
  if (!options_.log) return;
  *options_.log << wire::TraceNote(LogMs(), text + TraceBytes(bytes, options_.revealSecrets))
                << std::endl;
}

std::shared_ptr<port::Port> VirtualReader::CurrentLine() {
  std::lock_guard lock(mutex_);
  return line_;
}

void VirtualReader::Run() {
  // The line whose bytes the parser holds; the frames it yields are
  // answered on that line only.
  std::shared_ptr<port::Port> served;
  const auto newParser = [&] {
    return CommandParser(
        [&](const std::vector<std::uint8_t>& frame) {
          {
            std::lock_guard lock(mutex_);
            if (received_.size() == kReceivedKept) received_.pop_front();
            received_.push_back(frame);
            LogFrameLocked(true, frame);
          }
          HandleFrame(served.get(), frame);
        },
        [this](const std::vector<std::uint8_t>& frame) {
          std::lock_guard lock(mutex_);
          LogNoteLocked("bad checksum:", frame);
        });
  };
  CommandParser parser = newParser();
  auto lastByte = Clock::now();
  std::uint8_t buffer[256];

  while (!stop_) {
    std::shared_ptr<port::Port> line;
    {
      // In-process, the reader idles here until a client opens a line.
      std::unique_lock lock(mutex_);
      wakeCv_.wait(lock, [this] { return stop_ || line_ != nullptr; });
      if (stop_) break;
      line = line_;
    }
    if (line != served) {
      served = line;
      parser = newParser();
    }
    switch (line->WaitReadable(kPollMs)) {
      case port::WaitResult::Readable:
        if (const int n = line->ReadNow(buffer, sizeof buffer); n > 0) {
          lastByte = Clock::now();
          parser.Feed(buffer, n);
        }
        break;
      case port::WaitResult::TimedOut:
        if (parser.HasPartialFrame() && Clock::now() - lastByte > kIdleDrop) {
          {
            std::lock_guard lock(mutex_);
            LogNoteLocked("stalled frame dropped:", parser.PartialFrame());
          }
          parser.DropStalledFrame();
        }
        break;
      case port::WaitResult::HungUp:
        if (lines_ == Lines::InProcess) {
          // The client is gone: make room for the next one.
          {
            std::lock_guard lock(mutex_);
            if (line_ == line) line_.reset();
          }
          served.reset();
        } else {
          // Should not happen to a fixed line; wait instead of spinning on
          // a line that stays "ready".
          std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        break;
    }
  }
}

void VirtualReader::HandleFrame(const port::Port* line, const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> reply;
  {
    std::unique_lock lock(mutex_);
    if (!scripted_.empty()) {
      reply = std::move(scripted_.front());
      scripted_.pop_front();
      if (reply.empty()) {
        LogNoteLocked("no reply: scripted");
        return;
      }
    } else {
      auto answer = AnswerCommand(state_, frame);
      int answering = answer ? 1 : 0;
      for (ReaderState& other : busReaders_) {
        auto more = AnswerCommand(other, frame);
        if (!more) continue;
        answer = answer ? Collide(std::move(*answer), *more) : std::move(more);
        ++answering;
      }
      if (!answer) return;
      if (answering > 1)
        LogNoteLocked(std::to_string(answering) + " readers answered at once: a collision");

      const Fault fault = fault_;
      const int delayMs = faultDelayMs_;
      if (fault_ != Fault::None && faultCount_ > 0 && --faultCount_ == 0) {
        fault_ = Fault::None;
      }
      reply = ApplyFault(fault, std::move(*answer));
      if (fault == Fault::Delay && wakeCv_.wait_for(lock, std::chrono::milliseconds(delayMs),
                                                    [this] { return stop_.load(); })) {
        return;
      }
      if (reply.empty()) {
        LogNoteLocked("no reply: fault " + FaultName(fault));
        return;
      }
    }
  }
  std::chrono::steady_clock::time_point end;
  if (!Transmit(line, reply, &end)) return;
  std::lock_guard lock(mutex_);
  ++repliesSent_;
  lastReplyEnd_ = end;
}

bool VirtualReader::Transmit(const port::Port* onlyOn, const std::vector<std::uint8_t>& bytes,
                             std::chrono::steady_clock::time_point* end) {
  std::lock_guard write(writeMutex_);
  // Taken under writeMutex_ and let go before it: Stop() closes the line
  // the moment it lets go of it.
  const std::shared_ptr<port::Port> line = CurrentLine();
  if (!line || (onlyOn && line.get() != onlyOn)) return false;
  {
    std::lock_guard lock(mutex_);
    LogFrameLocked(false, bytes);
  }
  const int count = static_cast<int>(bytes.size());
  if (!paced_) {
    WriteAll(*line, bytes.data(), count);
  } else {
    // Absolute deadlines: sleeping late once does not delay later bytes.
    const auto start = Clock::now();
    for (int k = 0; k < count && !stop_; ++k) {
      if (k > 0) std::this_thread::sleep_until(start + k * kByteTime);
      if (!WriteAll(*line, &bytes[k], 1)) break;  // line full: the rest is lost
    }
  }
  if (end) *end = Clock::now();
  return true;
}

}  // namespace sim
