// SPDX-License-Identifier: Apache-2.0
// The COM links the port list shows: one entry per port, under its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/temp_config_home.h"
#include "port/port_list.h"

namespace {

namespace fs = std::filesystem;

TEST(PortListComLinks, OnlyCanonicalLinkNamesCount) {
  TempConfigHome home;
  const fs::path folder = ComLinkFolder();
  for (const char* name : {"com9", "com0009", "com010", "com11", "com00", "com0"})
    fs::create_symlink("/dev/null", folder / name);

  std::vector<std::string> higher;
  for (const auto& e : port::ListPorts(home.dir() + "/no-dev", home.dir() + "/no-sys"))
    if (e.name.rfind("COM", 0) == 0 && e.name != "COM1" && e.name.size() >= 4 &&
        std::stoi(e.name.substr(3)) > 8)
      higher.push_back(e.name);
  EXPECT_EQ(higher, (std::vector<std::string>{"COM9", "COM11"}));
}

}  // namespace
