// SPDX-License-Identifier: Apache-2.0
// Settings files read with a guard: a regular file of sane size is read;
// a FIFO, a device or a huge file is refused at once, never waited on or
// read whole.
#include "port/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/temp_config_home.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsFile, OnlyARegularFileOfBoundedSizeIsRead) {
  TempConfigHome home;
  const std::string path = home.dir() + "/window.ini";
  const struct {
    const char* name;
    std::function<void()> make;
    std::optional<std::string> text;  // null: refused
    std::string why;
  } cases[] = {
      {"missing", [] {}, "", ""},
      {"regular", [&] { std::ofstream(path) << "[port]\nlast=COM3\n"; }, "[port]\nlast=COM3\n", ""},
      {"through a link",
       [&] {
         std::ofstream(home.dir() + "/real.ini") << "a=1\n";
         fs::create_symlink("real.ini", path);
       },
       "a=1\n", ""},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt, "a FIFO"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, std::nullopt,
       "a device"},
      {"directory", [&] { fs::create_directory(path); }, std::nullopt, "a directory"},
      {"too large", [&] { std::ofstream(path) << std::string(port::kSettingsFileMax + 1, 'x'); },
       std::nullopt, "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    fs::remove_all(home.dir() + "/real.ini");
    c.make();
    std::string why;
    const auto text = port::ReadSettingsFile(path, &why);  // a FIFO would hang here before
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(port::SettingsFileRefusal(path), c.why);
  }
}

TEST(SettingsFile, RecentNamesAreTheFirstDistinctAcceptedOnes) {
  const auto notB = [](const std::string& n) { return n[0] != 'b'; };
  EXPECT_EQ(port::RecentNames("  a1 b2 a1  c3 a4 c3 a5 ", 3, notB),
            (std::vector<std::string>{"a1", "c3", "a4"}));
  EXPECT_TRUE(port::RecentNames("", 8, notB).empty());
  // 200,000 names, each twice: linear, not quadratic.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "n" + std::to_string(i) + " ";
  many += many;
  const auto all = port::RecentNames(many, 1000000, [](const std::string&) { return true; });
  EXPECT_EQ(all.size(), 100000u);
}

}  // namespace
