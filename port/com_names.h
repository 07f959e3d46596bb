// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

namespace port {

// n of a name "COMn" (any letter case, n >= 1); nothing for any other name.
std::optional<int> ComNumber(const std::string& name);

// The device name behind "COMn" on this platform (COM1 = 1): on Windows the
// system's own name ("COM3", or "\\.\COM12" from 10 on); elsewhere the
// per-user link comN in ComLinkFolder() when there is one, else
// /dev/ttyS<n-1>. Empty when the link is a pseudo-terminal that no live
// virtual reader publishes any more (see ResolveComPath).
std::string ComDeviceName(int n);

}  // namespace port

// "COMn" for a port number (COM1 = 1).
std::string ComPortName(int n);

// The tools' own folder in the user's configuration (where the window keeps
// window.ini): $XDG_CONFIG_HOME/uhfdesk, else $HOME/.config/uhfdesk; on
// Windows %APPDATA%\uhfdesk. Empty when none of these is set.
std::string UserConfigFolder();

#ifndef _WIN32
// Folder of the per-user COM links: $XDG_CONFIG_HOME/uhfdesk/ports, else
// $HOME/.config/uhfdesk/ports. Empty when neither is set to an absolute
// path: then there are no per-user links at all (never a shared folder
// such as /tmp, where anyone could plant one).
std::string ComLinkFolder();

// The lock file "comN.lock" beside the link comN; empty without a folder.
std::string ComLockPath(int n);

// True when path (links followed) is the terminal end of a pseudo-terminal.
bool IsPseudoTerminal(const std::string& path);

// Device path behind COMn on this machine:
// - the per-user link "comN" in ComLinkFolder() when it exists. A link to a
//   pseudo-terminal counts only while a live process publishes it (holds
//   comN.lock naming that very terminal, as the virtual reader does);
//   otherwise it is stale, may point at a stranger's terminal, and the
//   result is empty (nothing to open). Links to other devices need no lock;
// - otherwise /dev/ttyS<n-1>.
std::string ResolveComPath(int n);

// The publisher's side of comN.lock: while held, the file names the holder's
// process id and the pseudo-terminal it serves, and carries an open file
// description lock that the kernel drops when the holder dies.
class ComLinkLock {
 public:
  ComLinkLock() = default;
  ~ComLinkLock() { Release(); }
  ComLinkLock(const ComLinkLock&) = delete;
  ComLinkLock& operator=(const ComLinkLock&) = delete;

  // Takes comN.lock for target. False when there is no ports folder, or a
  // live holder already has comN.
  bool Acquire(int n, const std::string& target);
  // Removes the lock file (if it is still ours) and lets go.
  void Release();
  // Lets go as a killed holder would: the file stays, unlocked.
  void Abandon();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};
#endif  // _WIN32
