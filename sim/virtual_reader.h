// SPDX-License-Identifier: Apache-2.0
#pragma once
// The virtual reader: the reader's behaviour (sim/reader_state.h) served on
// the device end of a serial line, by its own thread. The line is any
// port::Port; two ways to get one are built in:
// - Start(): a pseudo-terminal, which clients open by SlavePath() (or as
//   COMn after PublishAsCom); POSIX only;
// - StartInProcess(): an in-process line handed out by port::Open("sim"),
//   one client at a time; on every platform.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "port/port.h"
#include "sim/fault.h"
#include "sim/reader_state.h"

namespace sim {

struct Options {
  std::uint16_t address = 1;
  int tagCount = 3;
  bool paced = true;  // replies at 9600 baud line rate, else all at once
  std::string version = "V1.02";
  // Every frame received ("cmd") and sent ("rep") and every frame dropped or
  // reply withheld ("---"), in the shared trace format (wire/trace_line.h),
  // milliseconds since the reader started.
  std::ostream* log = nullptr;
  // Shows the encryption password bytes in the log instead of "**".
  bool revealSecrets = false;
  // Chosen EPCs (12 bytes each) and TIDs (whole words) for tags 0, 1, ...;
  // the others keep their made-up contents.
  std::vector<std::vector<std::uint8_t>> epcs{}, tids{};
  // More readers on the same line, one per address, each with its own
  // state and tags, as on an RS-485 bus. A frame is answered by every
  // reader it addresses: by one, as it is; by several (a broadcast, or two
  // at one address), the replies collide and the line carries them as
  // garbled bytes.
  std::vector<std::uint16_t> busAddresses{};
};

// Something published about the reader's line (a COMn link) that Stop()
// takes back and Vanish() leaves behind, as a killed reader would.
class Publication {
 public:
  virtual ~Publication() = default;
  virtual void Withdraw() = 0;
  virtual void Abandon() = 0;
};

// Every public call may be made from any thread while the reader runs.
class VirtualReader {
 public:
  explicit VirtualReader(Options options = {});
  ~VirtualReader();
  VirtualReader(const VirtualReader&) = delete;
  VirtualReader& operator=(const VirtualReader&) = delete;

#ifndef _WIN32
  // Opens a pseudo-terminal and serves it; true if already running.
  bool Start();
  // Makes ComLinkFolder()/comN a symlink to SlavePath(), creating folders,
  // and holds comN.lock naming it while the reader lives (the tool accepts a
  // link to a pseudo-terminal only then). False without a ports folder, or
  // when another live reader publishes comN.
  bool PublishAsCom(int n);
#endif
  // Serves lines opened by port::Open(name) ("sim" or "sim:<name>"), one
  // client at a time: an open while the last client's end is still there
  // is refused (the client sees Busy); once that end is destroyed the next
  // open is served. False when already running or name is not such a name
  // or another reader serves it.
  bool StartInProcess(const std::string& name = "sim");
  // Serves the lines handed over by AttachClient (a network listener's
  // connections), one client at a time; false when already running.
  bool StartForClients();
  // A new client's line: taken unless the last client's line is still
  // there (then false, and the caller refuses the client).
  bool AttachClient(std::unique_ptr<port::Port> deviceEnd);
  // Serves one given line (say, one end of port::MakeLoopbackLine()) until
  // Stop(); false when already running.
  bool Serve(std::unique_ptr<port::Port> deviceEnd);
  // Stops the thread, closes the line, withdraws the in-process name and
  // removes what PublishAsCom published.
  void Stop();
  // The client's end of a pseudo-terminal line, e.g. /dev/pts/7 (empty
  // when not started by Start()).
  std::string SlavePath() const;
  // What a client passes to port::Open to reach this reader: the in-process
  // name or the slave path (empty when not running).
  std::string PortName() const;

  void SetPaced(bool paced);
  // count: how many replies the fault applies to; -1 until cleared.
  void SetFault(Fault fault, int delayMs = 0, int count = -1);
  void ClearFault();
  // The next command frame with a correct checksum (for any address, any
  // command) is answered with exactly these bytes instead of the reader's
  // own reply, and the command is not carried out; calls queue up, one
  // per command. The bytes go out as given (paced like any reply): no
  // fault applies to them, nor do they use up a fault's count. Empty bytes:
  // that command gets no reply at all.
  void ReplyNextWith(std::vector<std::uint8_t> bytes);
  // Unsolicited bytes on the line (paced like replies when pacing is on).
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  // Drops off the line as a killed reader would: the thread stops and the
  // line closes at once (the client sees a hang-up), the in-process name is
  // withdrawn; published links stay (dangling) until Stop(), their lock
  // files unlocked.
  void Vanish();

  // Frames with a correct checksum, in arrival order, for any address: the
  // newest kReceivedKept of them, so a reader that runs for days under Poll
  // holds a fixed amount.
  static constexpr std::size_t kReceivedKept = 10000;
  std::vector<std::vector<std::uint8_t>> ReceivedFrames() const;
  void ClearReceived();
  // When the last byte of the last reply was written (epoch before any).
  std::chrono::steady_clock::time_point LastReplyEnd() const;
  std::uint64_t RepliesSent() const;

  std::uint16_t Address() const;
  // The addresses of every reader on the line, this one first.
  std::vector<std::uint16_t> BusAddresses() const;
  std::array<std::uint8_t, 28> Parameters() const;
  void SetTagCount(int n);
  // A copy of one bank of one tag; empty when either does not exist.
  std::vector<std::uint8_t> Bank(int tag, int bank) const;

 private:
  // A fixed line (the pseudo-terminal, a given one) is served for the
  // reader's life; clients' lines (in-process, network) come and go with
  // their clients.
  enum class Lines { Fixed, InProcess };

  bool StartServing(std::shared_ptr<port::Port> line, Lines lines, std::string slavePath);
  void StopThread();
  void Run();
  std::shared_ptr<port::Port> CurrentLine();
  // Answers one frame that arrived on line, on that line.
  void HandleFrame(const port::Port* line, const std::vector<std::uint8_t>& frame);
  // Puts bytes on the reader's line; false when there is none, or when
  // onlyOn is given and the line is another one by now (its client left).
  // end: when the last byte was written.
  bool Transmit(const port::Port* onlyOn, const std::vector<std::uint8_t>& bytes,
                std::chrono::steady_clock::time_point* end = nullptr);
  double LogMs() const;
  void LogFrameLocked(bool command, const std::vector<std::uint8_t>& bytes);
  void LogNoteLocked(const std::string& text, const std::vector<std::uint8_t>& bytes = {});
  void WithdrawPublications(bool vanished);

  const Options options_;
  std::atomic<bool> paced_;
  std::atomic<bool> stop_{false};

  // Serialises writes to the line (replies and SendRaw), so a line is never
  // closed under a writer. Taken before mutex_, never after.
  std::mutex writeMutex_;

  mutable std::mutex mutex_;        // everything below
  std::condition_variable wakeCv_;  // stop_, or a new in-process client
  ReaderState state_;
  std::vector<ReaderState> busReaders_;  // the others on the line
  Fault fault_ = Fault::None;
  int faultDelayMs_ = 0;
  int faultCount_ = -1;
  std::deque<std::vector<std::uint8_t>> scripted_;
  std::deque<std::vector<std::uint8_t>> received_;
  std::chrono::steady_clock::time_point lastReplyEnd_{};
  std::uint64_t repliesSent_ = 0;
  std::chrono::steady_clock::time_point started_{};
  Lines lines_ = Lines::Fixed;
  std::shared_ptr<port::Port> line_;
  std::string slavePath_;
  std::string inProcessName_;
  std::vector<std::unique_ptr<Publication>> publications_;

  std::thread thread_;
};

}  // namespace sim
