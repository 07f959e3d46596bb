#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/com_names.h"
#include "sim/fault.h"
#include "sim/pseudo_terminal.h"
#include "sim/reader_state.h"

namespace sim {

struct Options {
  std::uint16_t address = 1;
  int tagCount = 3;
  bool paced = true;  // replies at 9600 baud line rate, else all at once
  std::string version = "V1.02";
  std::ostream* log = nullptr;  // "rx ..." / "tx ..." hexadecimal lines
};

// A reader of our own behind a pseudo-terminal, served by its own thread.
// Every public call may be made from any thread while that thread runs.
class VirtualReader {
 public:
  explicit VirtualReader(Options options = {});
  ~VirtualReader();
  VirtualReader(const VirtualReader&) = delete;
  VirtualReader& operator=(const VirtualReader&) = delete;

  // Opens the pseudo-terminal and starts serving it; true if already running.
  bool Start();
  // Stops the thread, closes the line and removes the links it published.
  void Stop();
  // The client's end of the line, e.g. /dev/pts/7 (empty when not started).
  std::string SlavePath() const;
  // Makes ComLinkFolder()/comN a symlink to SlavePath(), creating folders,
  // and holds comN.lock naming it while the reader lives (the tool accepts a
  // link to a pseudo-terminal only then). False without a ports folder, or
  // when another live reader publishes comN.
  bool PublishAsCom(int n);

  void SetPaced(bool paced);
  // count: how many replies the fault applies to; -1 until cleared.
  void SetFault(Fault fault, int delayMs = 0, int count = -1);
  void ClearFault();
  // Unsolicited bytes on the line (paced like replies when pacing is on).
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  // Drops off the line as a killed reader would: the thread stops and the
  // pseudo-terminal closes at once; published links stay (dangling) until
  // Stop(), their lock files unlocked.
  void Vanish();

  // Frames with a correct checksum, in arrival order, for any address.
  std::vector<std::vector<std::uint8_t>> ReceivedFrames() const;
  void ClearReceived();
  // When the last byte of the last reply was written (epoch before any).
  std::chrono::steady_clock::time_point LastReplyEnd() const;
  std::uint64_t RepliesSent() const;

  std::uint16_t Address() const;
  std::array<std::uint8_t, 28> Parameters() const;
  void SetTagCount(int n);
  // A copy of one bank of one tag; empty when either does not exist.
  std::vector<std::uint8_t> Bank(int tag, int bank) const;

 private:
  void Run();
  void HandleFrame(const std::vector<std::uint8_t>& frame);
  // Puts bytes on the line; false when the line is closed. end: when the
  // last byte was written.
  bool Transmit(const std::vector<std::uint8_t>& bytes,
                std::chrono::steady_clock::time_point* end = nullptr);
  bool WriteAll(const std::uint8_t* bytes, std::size_t n);
  void LogLocked(const std::string& line);
  void StopThread();
  void RemoveLinks();

  const Options options_;
  std::atomic<bool> paced_;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;  // everything below up to lineMutex_
  std::condition_variable stopCv_;
  ReaderState state_;
  Fault fault_ = Fault::None;
  int faultDelayMs_ = 0;
  int faultCount_ = -1;
  std::vector<std::vector<std::uint8_t>> received_;
  std::chrono::steady_clock::time_point lastReplyEnd_{};
  std::uint64_t repliesSent_ = 0;
  std::string slavePath_;
  struct Publication {
    std::string link, target;
    std::unique_ptr<ComLinkLock> lock;
  };
  std::vector<Publication> links_;

  // Serialises writes to the line (replies and SendRaw) and guards pty_
  // against being closed under a writer. Taken before mutex_, never after.
  std::mutex lineMutex_;
  PseudoTerminal pty_;
  std::thread thread_;
};

}  // namespace sim
