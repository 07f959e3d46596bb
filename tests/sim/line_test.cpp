// SPDX-License-Identifier: Apache-2.0
// The pseudo-terminal line itself: publishing as COMn, reopening, pacing,
// raw bytes, a reader that vanishes.
#include <filesystem>
#include <fstream>

#include "common/temp_config_home.h"
#include "port/com_names.h"
#include "sim_line.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

TEST_F(SimLine, PublishAsComLinksTheSlaveAndRemovesTheLinkOnStop) {
  TempConfigHome home;
  fs::remove_all(ComLinkFolder());
  const std::string link = ComLinkFolder() + "/com3";
  ASSERT_TRUE(reader_->PublishAsCom(3));  // creates the folders again
  EXPECT_EQ(fs::read_symlink(link).string(), reader_->SlavePath());
  EXPECT_EQ(ResolveComPath(3), link);

  // A client that closes and comes back through the link is still served.
  ::close(fd_);
  fd_ = OpenRaw(link);
  ASSERT_GE(fd_, 0);
  EXPECT_EQ(ToHex(Exchange(kIdentify)), ToHex(IdentReply(1)));

  // A stale link (a killed reader's) is replaced; a real file is not.
  fs::create_symlink("/nonexistent/pts", ComLinkFolder() + "/com4");
  EXPECT_TRUE(reader_->PublishAsCom(4));
  EXPECT_EQ(fs::read_symlink(ComLinkFolder() + "/com4").string(), reader_->SlavePath());
  std::ofstream(ComLinkFolder() + "/com5") << "not a link";
  EXPECT_FALSE(reader_->PublishAsCom(5));

  reader_->Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(ComLinkFolder() + "/com4")));
  EXPECT_TRUE(fs::exists(ComLinkFolder() + "/com5"));
}

TEST_F(SimLine, VanishHangsUpTheLineButLeavesTheLink) {
  TempConfigHome home;
  ASSERT_TRUE(reader_->PublishAsCom(2));
  const std::string slave = reader_->SlavePath();
  reader_->Vanish();

  pollfd p{fd_, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  std::uint8_t byte;
  EXPECT_LE(::read(fd_, &byte, 1), 0);
  EXPECT_EQ(::write(fd_, kIdentify.data(), kIdentify.size()), -1);
  EXPECT_LT(OpenRaw(slave), 0) << "the line is gone";
  EXPECT_TRUE(fs::is_symlink(ComLinkFolder() + "/com2")) << "a killed reader leaves it";

  reader_->Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(ComLinkFolder() + "/com2")));
}

TEST_F(SimLine, SendRawPutsExactBytesOnTheLine) {
  reader_->SendRaw(Hex("CC 01 00 00 7C"));
  EXPECT_EQ(ToHex(Read(5)), " CC 01 00 00 7C");
  EXPECT_EQ(reader_->RepliesSent(), 0u);
  EXPECT_EQ(ToHex(Exchange(kIdentify)), ToHex(IdentReply(1)));
  WaitForReplies(1);
  EXPECT_EQ(reader_->RepliesSent(), 1u);
}

class PacedSimLine : public SimLine {
  sim::Options ReaderOptions() const override { return {}; }
};

TEST_F(PacedSimLine, RepliesAtLineRateUnlessSwitchedOff) {
  // 41 bytes at 9600 baud: the last is written at least 40 byte times
  // (40 x 1.04 ms) after the first.
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(ToHex(Exchange(kIdentify)), ToHex(IdentReply(1)));
  WaitForReplies(1);
  EXPECT_GE(reader_->LastReplyEnd() - sent, 41ms);

  reader_->SetPaced(false);
  EXPECT_EQ(ToHex(Exchange(kIdentify)), ToHex(IdentReply(1)));
  WaitForReplies(2);
  EXPECT_EQ(reader_->RepliesSent(), 2u);
}

}  // namespace
}  // namespace simtest
