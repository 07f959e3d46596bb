// SPDX-License-Identifier: Apache-2.0
#pragma once
// A private COM link folder for a test: ${XDG_CONFIG_HOME} points at a fresh
// folder for the life of the object, so COMn resolves to links the test
// makes (or to nothing).
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "port/com_names.h"

class TempConfigHome {
 public:
  TempConfigHome() {
    char tmpl[] = "/tmp/uhfdesk-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    const char* old = ::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    std::filesystem::create_directories(ComLinkFolder());
  }
  ~TempConfigHome() {
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  // Maps COMn to target through the per-user link. A pseudo-terminal is
  // published the way the virtual reader does it, with comN.lock held for
  // the life of this object, since the tool accepts it only then.
  void MapCom(int n, const std::string& target) const {
    const auto link = ComLinkFolder() + "/com" + std::to_string(n);
    std::error_code ec;
    std::filesystem::remove(link, ec);
    locks_.erase(n);
    if (IsPseudoTerminal(target)) {
      auto lock = std::make_unique<ComLinkLock>();
      if (lock->Acquire(n, target)) locks_[n] = std::move(lock);
    }
    std::filesystem::create_symlink(target, link);
  }

 private:
  std::string dir_, old_;
  bool hadOld_ = false;
  mutable std::map<int, std::unique_ptr<ComLinkLock>> locks_;
};
