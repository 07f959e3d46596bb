// SPDX-License-Identifier: Apache-2.0
// The POSIX terminal backend: a serial device (or a pseudo-terminal) driven
// through termios.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "port/device.h"

namespace port {
namespace {

speed_t BaudConstant(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// 8 data bits, no parity, raw binary both ways. Stop bits and hardware
// flow control stay as the driver had them; XON/XOFF must be off because
// command code 0x11 is XON.
bool ApplyLineSettings(int fd, int baud, termios& tio) {
  const speed_t speed = BaudConstant(baud);
  if (speed == B0) return false;
  if (::tcgetattr(fd, &tio) != 0) return false;
  tio.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

OpenFailure FailureOfErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return OpenFailure::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return OpenFailure::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK: return OpenFailure::Busy;
    case ENOTTY: return OpenFailure::NotSerial;
    default: return OpenFailure::Other;
  }
}

// "name (pid N)" for a process, from /proc.
std::string ProcessText(const std::string& pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return (name.empty() ? std::string("process") : name) + " (pid " + pid + ")";
}

// The process that holds the tool's own lock (flock) on the device node,
// from /proc/locks; empty when none does or it is hidden from us.
std::string FlockHolder(const struct stat& node) {
  std::ifstream locks("/proc/locks");
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", ::major(node.st_dev), ::minor(node.st_dev),
                static_cast<unsigned long long>(node.st_ino));
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF"; waiters carry "->".
    std::istringstream fields(line);
    std::string number, type, mode, access, pid, inode;
    fields >> number >> type >> mode >> access >> pid >> inode;
    if (type == "FLOCK" && inode == id && !pid.empty() && pid[0] != '-' &&
        pid != std::to_string(::getpid()))
      return pid;
  }
  return {};
}

// Whether an open file of the process is the controlling end (ptmx) of
// pseudo-terminal number index: the virtual reader that serves the line.
bool ServesTerminal(const std::string& pid, const std::string& fd, unsigned index) {
  std::ifstream info("/proc/" + pid + "/fdinfo/" + fd);
  for (std::string line; std::getline(info, line);)
    if (line.rfind("tty-index:", 0) == 0)
      return std::strtoul(line.c_str() + 10, nullptr, 10) == index;
  return false;
}

// Who has the device open for use: the holder of its lock when there is
// one, else another process with the device open that is not the
// pseudo-terminal's own publisher (which keeps its terminal end open too).
// "name (pid N)"; empty when the system does not tell (or it is hidden).
std::string FindHolder(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return {};
  if (const std::string pid = FlockHolder(target); !pid.empty()) return ProcessText(pid);
  // Pseudo-terminal N has major 136 + N / 256 and minor N % 256.
  const unsigned major = ::major(target.st_rdev);
  const bool pseudo = major >= 136 && major <= 143;
  const unsigned index = (major - 136) * 256 + ::minor(target.st_rdev);
  DIR* proc = ::opendir("/proc");
  if (!proc) return {};
  std::string holder;
  const pid_t self = ::getpid();
  while (holder.empty()) {
    const dirent* entry = ::readdir(proc);
    if (!entry) break;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    const std::string fdDir = "/proc/" + std::string(entry->d_name) + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;
    bool opened = false, serves = false;
    while (const dirent* fd = ::readdir(fds)) {
      struct stat st {};
      if (fd->d_name[0] == '.' || ::stat((fdDir + "/" + fd->d_name).c_str(), &st) != 0 ||
          !S_ISCHR(st.st_mode))
        continue;
      if (st.st_rdev == target.st_rdev) opened = true;
      if (pseudo && ServesTerminal(entry->d_name, fd->d_name, index)) serves = true;
    }
    ::closedir(fds);
    if (opened && !serves) holder = ProcessText(entry->d_name);
  }
  ::closedir(proc);
  return holder;
}

class PosixPort final : public Port {
 public:
  // node: the device node's real path, watched for going away.
  PosixPort(int fd, std::string node, dev_t device, const termios& settings)
      : fd_(fd), node_(std::move(node)), device_(device), settings_(settings) {}
  ~PosixPort() override {
    (void)::ioctl(fd_, TIOCNXCL);
    (void)::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  int Write(const std::uint8_t* bytes, int count, int timeoutMs) override {
    if (count <= 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int written = 0;
    while (written < count) {
      const ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
      if (n > 0) {
        written += static_cast<int>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        NoteError(errno);
        return written;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return written;
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno != EINTR) return written;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        hungUp_ = true;
        return written;
      }
    }
    return written;
  }

  int InQueue() override {
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) {
      NoteError(errno);
      return 0;
    }
    return n > 0 ? n : 0;
  }

  int ReadNow(std::uint8_t* buffer, int max) override {
    if (max <= 0) return 0;
    const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(max));
    if (n < 0 && errno != EAGAIN && errno != EINTR) NoteError(errno);
    return n > 0 ? static_cast<int>(n) : 0;
  }

  void PurgeInput() override { ::tcflush(fd_, TCIFLUSH); }

  WaitResult WaitReadable(int timeoutMs) override { return WaitForBytes(1, timeoutMs); }

  // The terminal's VMIN says how many bytes make it readable to poll (with
  // VTIME 0; reads stay non-blocking and take what has come), so the line
  // discipline counts the bytes and poll returns once, when the last of
  // them is in.
  WaitResult WaitForBytes(int count, int timeoutMs) override {
    const int least = std::clamp(count, 1, kMostReadableAt);
    // Should the terminal refuse the setting, poll returns at its old
    // count or the time limit, and what has come is taken all the same.
    SetReadableAt(least);
    const WaitResult waited = Poll(timeoutMs);
    if (waited == WaitResult::TimedOut && least > 1 && InQueue() > 0) return WaitResult::Readable;
    return waited;
  }

  bool HungUp() const override { return hungUp_; }

 private:
  // VMIN is one byte wide.
  static constexpr int kMostReadableAt = 255;

  // Poll reports the line readable once n bytes are waiting (VMIN n,
  // VTIME 0; VMIN 0 for one byte). Set only when it changes.
  void SetReadableAt(int n) {
    const cc_t vmin = static_cast<cc_t>(n > 1 ? n : 0);
    if (settings_.c_cc[VMIN] == vmin) return;
    termios wanted = settings_;
    wanted.c_cc[VMIN] = vmin;
    wanted.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &wanted) == 0)
      settings_ = wanted;
    else
      NoteError(errno);
  }

  WaitResult Poll(int timeoutMs) {
    if (hungUp_) {
      if (InQueue() > 0) return WaitResult::Readable;
      return WaitResult::HungUp;
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r <= 0) return WaitResult::TimedOut;
    if (p.revents == POLLIN) return WaitResult::Readable;  // the usual case, without a count
    const bool gone = p.revents & (POLLHUP | POLLERR | POLLNVAL);
    if (InQueue() > 0) return WaitResult::Readable;
    if (gone) {
      // The device went away (unplugged, or the far end of a
      // pseudo-terminal closed): nothing more will come.
      hungUp_ = true;
      return WaitResult::HungUp;
    }
    // Readable but not yet counted: the bytes are on their way into the
    // queue. Look again shortly rather than a whole interval later.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return WaitResult::TimedOut;
  }

 public:
  bool CheckLine() override {
    if (hungUp_) return false;
    // No events asked for: poll still reports a hang-up (the far end of a
    // pseudo-terminal closed, a modem line dropped), an error or a bad
    // descriptor, and takes nothing from the line.
    pollfd p{fd_, 0, 0};
    const bool failed = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    // An unplugged adapter's node goes away (or a new device takes its name).
    struct stat st {};
    const bool nodeGone =
        !node_.empty() && (::stat(node_.c_str(), &st) != 0 || st.st_rdev != device_);
    if (failed || nodeGone) hungUp_ = true;
    return !hungUp_;
  }

 private:
  void NoteError(int err) {
    if (err == EIO || err == ENXIO || err == ENODEV || err == EBADF) hungUp_ = true;
  }

  const int fd_;
  const std::string node_;
  const dev_t device_;
  termios settings_;  // as the terminal has them (the receiving thread changes VMIN)
  std::atomic<bool> hungUp_{false};
};

}  // namespace

std::unique_ptr<Port> OpenDevice(const std::string& path, int baud, OpenError* error) {
  OpenError ignored;
  OpenError& e = error ? *error : ignored;
  e.path = path;
  auto fail = [&](OpenFailure failure, int err) -> std::unique_ptr<Port> {
    e.failure = failure;
    e.systemCode = err;
    if (failure == OpenFailure::Busy) e.holder = FindHolder(path);
    return nullptr;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(FailureOfErrno(errno), errno);
  if (!S_ISCHR(st.st_mode)) return fail(OpenFailure::NotSerial, 0);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(FailureOfErrno(errno), errno);
  auto refuse = [&](OpenFailure failure, int err) {
    ::close(fd);
    return fail(failure, err);
  };
  if (!::isatty(fd)) return refuse(OpenFailure::NotSerial, ENOTTY);
  // flock keeps out every other opener, root included (root ignores
  // TIOCEXCL); TIOCEXCL keeps out programs that do not lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(OpenFailure::Busy, errno);
  if (::ioctl(fd, TIOCEXCL) != 0) return refuse(FailureOfErrno(errno), errno);
  termios settings{};
  if (!ApplyLineSettings(fd, baud, settings)) {
    const int err = errno;
    (void)::ioctl(fd, TIOCNXCL);
    return refuse(OpenFailure::BadSettings, err);
  }
  int dtr = TIOCM_DTR;
  (void)::ioctl(fd, TIOCMBIS, &dtr);  // a pseudo-terminal has no modem lines
  ::tcflush(fd, TCIOFLUSH);
  char* real = ::realpath(path.c_str(), nullptr);
  std::string node = real ? real : "";
  std::free(real);
  return std::make_unique<PosixPort>(fd, std::move(node), st.st_rdev, settings);
}

}  // namespace port
