// SPDX-License-Identifier: Apache-2.0
#include "port/com_names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// An absolute path from the environment, or empty.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// A whole-file write lock on an open file description: it conflicts with
// every other open of the file, in this process too, and the kernel drops
// it when the description's last descriptor closes (holder exited or died).
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // l_start 0, l_len 0: the whole file; l_pid must be 0
}

// Whether some open file description holds a lock on fd's file.
bool LockedByAnother(int fd) {
  struct flock probe = WholeFile(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The pseudo-terminal named in a held comN.lock, or empty when the file is
// missing, is not a regular file, or no live process holds it.
std::string PublishedTarget(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockedByAnother(fd)) {
    char buffer[PATH_MAX + 32];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // "pid\ntarget\n"
  const auto first = text.find('\n');
  const auto second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (second == std::string::npos) return {};
  return text.substr(first + 1, second - first - 1);
}

}  // namespace

std::string UserConfigFolder() {
  if (std::string xdg = AbsoluteEnv("XDG_CONFIG_HOME"); !xdg.empty()) return xdg + "/uhfdesk";
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home + "/.config/uhfdesk";
  return {};
}

std::string ComLinkFolder() {
  if (std::string xdg = AbsoluteEnv("XDG_CONFIG_HOME"); !xdg.empty()) return xdg + "/uhfdesk/ports";
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home + "/.config/uhfdesk/ports";
  return {};
}

std::string ComLockPath(int n) {
  const std::string folder = ComLinkFolder();
  return folder.empty() ? folder : folder + "/com" + std::to_string(n) + ".lock";
}

bool IsPseudoTerminal(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Linux numbers the terminal ends of pseudo-terminals with majors 136-143.
  const unsigned major = ::major(st.st_rdev);
  if (major >= 136 && major <= 143) return true;
  char* real = ::realpath(path.c_str(), nullptr);
  const bool underPts = real && std::string(real).rfind("/dev/pts/", 0) == 0;
  std::free(real);
  return underPts;
}

std::string ResolveComPath(int n) {
  const std::string fallback = "/dev/ttyS" + std::to_string(n - 1);
  const std::string folder = ComLinkFolder();
  if (folder.empty()) return fallback;
  const std::string link = folder + "/com" + std::to_string(n);
  struct stat st {};
  // lstat: the link itself counts even when its target is missing, so a
  // dangling mapping fails to open instead of silently using /dev/ttyS*.
  if (::lstat(link.c_str(), &st) != 0) return fallback;
  if (!IsPseudoTerminal(link)) return link;
  // A pseudo-terminal number is reused by the next terminal opened after
  // its owner exits: accept it only from the live publisher, and only the
  // very terminal it serves.
  const std::string published = PublishedTarget(ComLockPath(n));
  struct stat linked {
  }, served{};
  if (published.empty() || ::stat(link.c_str(), &linked) != 0 ||
      ::stat(published.c_str(), &served) != 0 || !S_ISCHR(served.st_mode) ||
      linked.st_rdev != served.st_rdev) {
    return {};
  }
  return link;
}

bool ComLinkLock::Acquire(int n, const std::string& target) {
  Release();
  const std::string path = ComLockPath(n);
  if (path.empty()) return false;
  // The previous holder may unlink the file between our open and our lock:
  // then we hold a lock on a file nobody can see, so try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat mine {
    }, named{};
    struct flock lock = WholeFile(F_WRLCK);
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      ::close(fd);
      return false;  // not a plain file, or a live holder has it
    }
    if (::stat(path.c_str(), &named) != 0 || !SameFile(mine, named)) {
      ::close(fd);
      continue;
    }
    const std::string text = std::to_string(::getpid()) + "\n" + target + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
  }
  return false;
}

void ComLinkLock::Release() {
  if (fd_ < 0) return;
  struct stat mine {
  }, named{};
  // Still holding the lock, so nobody else can have taken the name over
  // unless the file was replaced: remove only our own.
  if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 && SameFile(mine, named))
    ::unlink(path_.c_str());
  Abandon();
}

void ComLinkLock::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

std::string port::ComDeviceName(int n) { return ResolveComPath(n); }
