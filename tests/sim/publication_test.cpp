// SPDX-License-Identifier: Apache-2.0
// Publishing the reader as COMn: one live reader per name, nothing without
// a ports folder.
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "common/temp_config_home.h"
#include "sim_line.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

TEST(SimPublication, ALiveReadersNameIsNotTakenOver) {
  TempConfigHome home;
  sim::VirtualReader first(Unpaced()), second(Unpaced());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(first.PublishAsCom(1));
  EXPECT_FALSE(second.PublishAsCom(1));
  const std::string link = ComLinkFolder() + "/com1";
  EXPECT_EQ(fs::read_symlink(link).string(), first.SlavePath());
  EXPECT_EQ(ResolveComPath(1), link);

  // Once the first reader is gone the name is free.
  first.Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(ComLockPath(1)));
  ASSERT_TRUE(second.PublishAsCom(1));
  EXPECT_EQ(fs::read_symlink(link).string(), second.SlavePath());
}

TEST(SimPublication, NothingIsPublishedWithoutAHome) {
  std::optional<std::string> xdg, home;
  if (const char* v = ::getenv("XDG_CONFIG_HOME")) xdg = v;
  if (const char* v = ::getenv("HOME")) home = v;
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  sim::VirtualReader reader(Unpaced());
  ASSERT_TRUE(reader.Start());
  EXPECT_FALSE(reader.PublishAsCom(1));
  reader.Stop();
  if (xdg) ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
  if (home) ::setenv("HOME", home->c_str(), 1);
}

}  // namespace
}  // namespace simtest
