// SPDX-License-Identifier: Apache-2.0
// The POSIX half of the virtual reader: serving a pseudo-terminal and
// publishing it as COMn.
#include <filesystem>
#include <system_error>

#include "port/com_names.h"
#include "sim/pty_line.h"
#include "sim/virtual_reader.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

// The link comN to the slave path, and comN.lock held while it is ours.
class ComPublication final : public Publication {
 public:
  ComPublication(std::string link, std::string target, std::unique_ptr<ComLinkLock> lock)
      : link_(std::move(link)), target_(std::move(target)), lock_(std::move(lock)) {}

  void Withdraw() override {
    // Only our own link: another reader may have taken the name since.
    std::error_code ec;
    if (fs::read_symlink(link_, ec) == target_ && !ec) fs::remove(link_, ec);
    // A vanished reader's lock file is left for a successor to take over.
    if (lock_->held()) lock_->Release();
  }
  void Abandon() override { lock_->Abandon(); }

 private:
  std::string link_, target_;
  std::unique_ptr<ComLinkLock> lock_;
};

}  // namespace

bool VirtualReader::Start() {
  if (thread_.joinable()) return true;
  std::unique_ptr<PtyLine> line = PtyLine::Open();
  if (!line) return false;
  std::string slavePath = line->SlavePath();
  return StartServing(std::move(line), Lines::Fixed, std::move(slavePath));
}

bool VirtualReader::PublishAsCom(int n) {
  const std::string target = SlavePath();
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
  publications_.push_back(std::make_unique<ComPublication>(link.string(), target, std::move(lock)));
  return true;
}

}  // namespace sim
