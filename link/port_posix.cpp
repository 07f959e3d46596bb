// POSIX termios implementation of the serial port seam.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "link/port.h"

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
bool ApplyLineSettings(int fd, int baud) {
  const speed_t speed = BaudConstant(baud);
  if (speed == B0) return false;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CSIZE | PARENB);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

Handle Open(const std::string& path, int baud) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  // flock keeps out every other opener, root included (root ignores TIOCEXCL).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0 ||
      !ApplyLineSettings(fd, baud)) {
    ::close(fd);
    return {};
  }
  int dtr = TIOCM_DTR;
  (void)::ioctl(fd, TIOCMBIS, &dtr);  // a pseudo-terminal has no modem lines
  ::tcflush(fd, TCIOFLUSH);
  return Handle{fd};
}

void Close(Handle& h) {
  if (!h.valid()) return;
  (void)::ioctl(h.fd, TIOCNXCL);
  (void)::flock(h.fd, LOCK_UN);
  ::close(h.fd);
  h.fd = -1;
}

int Write(Handle h, const unsigned char* bytes, int count, int timeoutMs) {
  if (!h.valid() || count <= 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int written = 0;
  while (written < count) {
    const ssize_t n = ::write(h.fd, bytes + written, static_cast<size_t>(count - written));
    if (n > 0) {
      written += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 0;
    pollfd p{h.fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return 0;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
  }
  return written;
}

int InQueue(Handle h) {
  if (!h.valid()) return 0;
  int n = 0;
  if (::ioctl(h.fd, FIONREAD, &n) != 0 || n < 0) return 0;
  return n;
}

int ReadNow(Handle h, unsigned char* buffer, int max) {
  if (!h.valid() || max <= 0) return 0;
  const ssize_t n = ::read(h.fd, buffer, static_cast<size_t>(max));
  return n > 0 ? static_cast<int>(n) : 0;
}

void PurgeInput(Handle h) {
  if (h.valid()) ::tcflush(h.fd, TCIFLUSH);
}

bool WaitReadable(Handle h, int timeoutMs) {
  if (!h.valid()) {
    SleepMs(timeoutMs);
    return false;
  }
  pollfd p{h.fd, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r <= 0) return false;
  if ((p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR | POLLNVAL)) && InQueue(h) > 0)
    return true;
  // A vanished device polls ready at once but has nothing to read: wait out
  // the interval so the caller does not spin.
  const bool hungUp = p.revents & (POLLHUP | POLLERR | POLLNVAL);
  if (hungUp && InQueue(h) > 0) return true;
  if (hungUp) {
    SleepMs(timeoutMs);
    return false;
  }
  // Readable but not yet counted: the bytes are on their way into the
  // queue. Look again shortly rather than a whole interval later.
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  return false;
}

}  // namespace port
