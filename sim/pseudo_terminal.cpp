// SPDX-License-Identifier: Apache-2.0
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

bool PseudoTerminal::Open() {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    Close();
    return false;
  }
  slavePath = name;
  slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveHold < 0) {
    Close();
    return false;
  }
  // Raw from the start: no echo of the client's frames back to it, no
  // newline translation, every byte passed through as it is.
  termios tio{};
  if (::tcgetattr(slaveHold, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(slaveHold, TCSANOW, &tio);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

void PseudoTerminal::Close() {
  if (slaveHold >= 0) ::close(slaveHold);
  if (master >= 0) ::close(master);
  slaveHold = -1;
  master = -1;
  slavePath.clear();
}

void PseudoTerminal::ClearAbandonedExclusive() {
  int exclusive = 0;
  if (slaveHold < 0 || ::ioctl(slaveHold, TIOCGEXCL, &exclusive) != 0 || !exclusive) return;
  // A shared lock is refused while the tool holds its exclusive one.
  if (::flock(slaveHold, LOCK_SH | LOCK_NB) != 0) return;
  ::flock(slaveHold, LOCK_UN);
  ::ioctl(slaveHold, TIOCNXCL);
}

}  // namespace sim
