#include "sim/virtual_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "port/com_names.h"
#include "sim/command_parser.h"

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

}  // namespace

VirtualReader::VirtualReader(Options options)
    : options_(std::move(options)), paced_(options_.paced) {
  state_.address = options_.address;
  state_.version = options_.version;
  state_.SetTagCount(options_.tagCount);
}

VirtualReader::~VirtualReader() { Stop(); }

bool VirtualReader::Start() {
  if (thread_.joinable()) return true;
  {
    std::lock_guard line(lineMutex_);
    if (!pty_.Open()) return false;
    std::lock_guard lock(mutex_);
    slavePath_ = pty_.slavePath;
  }
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void VirtualReader::StopThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard line(lineMutex_);
  pty_.Close();
  std::lock_guard lock(mutex_);
  slavePath_.clear();
}

void VirtualReader::Stop() {
  StopThread();
  RemoveLinks();
}

void VirtualReader::Vanish() {
  StopThread();
  std::lock_guard lock(mutex_);
  for (auto& publication : links_) publication.lock->Abandon();
}

std::string VirtualReader::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

bool VirtualReader::PublishAsCom(int n) {
  const std::string target = SlavePath();
  namespace fs = std::filesystem;
  const fs::path folder = ComLinkFolder();
  if (target.empty() || folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The lock first: a live reader that has comN keeps it.
  auto lock = std::make_unique<ComLinkLock>();
  if (!lock->Acquire(n, target)) return false;
  const fs::path link = folder / ("com" + std::to_string(n));
  // Replace an older mapping (a killed reader's), but never a real file
  // someone put there.
  const auto status = fs::symlink_status(link, ec);
  if (fs::exists(status)) {
    if (!fs::is_symlink(status)) return false;
    fs::remove(link, ec);
  }
  fs::create_symlink(target, link, ec);
  if (ec) return false;
  std::lock_guard guard(mutex_);
  links_.push_back({link.string(), target, std::move(lock)});
  return true;
}

void VirtualReader::RemoveLinks() {
  std::vector<Publication> links;
  {
    std::lock_guard lock(mutex_);
    links.swap(links_);
  }
  for (auto& publication : links) {
    // Only our own link: another reader may have taken the name since.
    std::error_code ec;
    if (std::filesystem::read_symlink(publication.link, ec) == publication.target && !ec) {
      std::filesystem::remove(publication.link, ec);
    }
    // A vanished reader's lock file is left for a successor to take over.
    if (publication.lock->held()) publication.lock->Release();
  }
}

void VirtualReader::SetPaced(bool paced) { paced_ = paced; }

void VirtualReader::SetFault(Fault fault, int delayMs, int count) {
  std::lock_guard lock(mutex_);
  fault_ = count == 0 ? Fault::None : fault;
  faultDelayMs_ = delayMs;
  faultCount_ = count;
}

void VirtualReader::ClearFault() { SetFault(Fault::None); }

void VirtualReader::SendRaw(const std::vector<std::uint8_t>& bytes) {
  Transmit(bytes);
}

std::vector<std::vector<std::uint8_t>> VirtualReader::ReceivedFrames() const {
  std::lock_guard lock(mutex_);
  return received_;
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
  if (tag < 0 || tag >= static_cast<int>(state_.tags.size()) || bank < 0 ||
      bank > 3) {
    return {};
  }
  return state_.tags[tag].banks[bank];
}

void VirtualReader::LogLocked(const std::string& line) {
  if (options_.log) *options_.log << line << std::endl;
}

void VirtualReader::Run() {
  CommandParser parser(
      [this](const std::vector<std::uint8_t>& frame) { HandleFrame(frame); },
      [this](const std::vector<std::uint8_t>& frame) {
        std::lock_guard lock(mutex_);
        LogLocked(HexLine("rx-bad-checksum", frame));
      });
  const int master = pty_.master;  // fixed while this thread runs
  auto lastByte = Clock::now();
  std::uint8_t buffer[256];

  auto lastExclusiveCheck = Clock::now();

  while (!stop_) {
    // A tool that died leaves the line marked for exclusive use: free it
    // within a poll period so the next tool can open it at once.
    if (const auto now = Clock::now(); now - lastExclusiveCheck >= std::chrono::milliseconds(kPollMs)) {
      lastExclusiveCheck = now;
      pty_.ClearAbandonedExclusive();
    }
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      if (parser.HasPartialFrame() && Clock::now() - lastByte > kIdleDrop) {
        {
          std::lock_guard lock(mutex_);
          LogLocked(HexLine("rx-stalled", parser.PartialFrame()));
        }
        parser.DropStalledFrame();
      }
      continue;
    }
    const ssize_t n = (p.revents & POLLIN) ? ::read(master, buffer, sizeof buffer) : -1;
    if (n > 0) {
      lastByte = Clock::now();
      parser.Feed(buffer, static_cast<int>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // Hang-up or error (should not happen while the slave is held open):
      // wait instead of spinning on a descriptor that stays "ready".
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }
}

void VirtualReader::HandleFrame(const std::vector<std::uint8_t>& frame) {
  std::vector<std::uint8_t> reply;
  {
    std::unique_lock lock(mutex_);
    received_.push_back(frame);
    LogLocked(HexLine("rx", frame));
    auto answer = AnswerCommand(state_, frame);
    if (!answer) return;

    const Fault fault = fault_;
    const int delayMs = faultDelayMs_;
    if (fault_ != Fault::None && faultCount_ > 0 && --faultCount_ == 0) {
      fault_ = Fault::None;
    }
    reply = ApplyFault(fault, std::move(*answer));
    if (fault == Fault::Delay &&
        stopCv_.wait_for(lock, std::chrono::milliseconds(delayMs),
                         [this] { return stop_.load(); })) {
      return;
    }
    if (reply.empty()) {
      LogLocked("tx (none: fault " + FaultName(fault) + ")");
      return;
    }
  }
  std::chrono::steady_clock::time_point end;
  if (!Transmit(reply, &end)) return;
  std::lock_guard lock(mutex_);
  ++repliesSent_;
  lastReplyEnd_ = end;
}

bool VirtualReader::Transmit(const std::vector<std::uint8_t>& bytes,
                             std::chrono::steady_clock::time_point* end) {
  std::lock_guard line(lineMutex_);
  if (pty_.master < 0) return false;
  {
    std::lock_guard lock(mutex_);
    LogLocked(HexLine("tx", bytes));
  }
  if (!paced_) {
    WriteAll(bytes.data(), bytes.size());
  } else {
    // Absolute deadlines: sleeping late once does not delay later bytes.
    const auto start = Clock::now();
    for (std::size_t k = 0; k < bytes.size() && !stop_; ++k) {
      if (k > 0) std::this_thread::sleep_until(start + k * kByteTime);
      if (!WriteAll(&bytes[k], 1)) break;  // line full: the rest is lost
    }
  }
  if (end) *end = Clock::now();
  return true;
}

bool VirtualReader::WriteAll(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(pty_.master, bytes, n);
    if (written > 0) {
      bytes += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;
    // The line is full (nobody reading): wait a little, then lose the rest.
    pollfd p{pty_.master, POLLOUT, 0};
    if (stop_ || ::poll(&p, 1, kWriteWaitMs) <= 0) return false;
  }
  return true;
}

}  // namespace sim
