// SPDX-License-Identifier: Apache-2.0
// The Windows port list: COM1 to COM8 always, then the higher COM ports the
// system lists in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in number order. The
// test lists its own ports there (Wine lets it write the key) and takes them
// out again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "port/port_list.h"

namespace {

class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    for (const std::wstring& name : added_) RegDeleteValueW(key_, name.c_str());
    RegCloseKey(key_);
  }
  void List(const std::wstring& device, const std::wstring& com, DWORD type = REG_SZ) {
    const DWORD bytes = static_cast<DWORD>((com.size() + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(key_, device.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(com.c_str()), bytes),
              ERROR_SUCCESS);
    added_.push_back(device);
  }
  HKEY key_{};
  std::vector<std::wstring> added_;
};

TEST_F(SerialCommKey, HigherListedPortsFollowComOneToEightInNumberOrder) {
  List(L"\\Device\\uhfTestB", L"COM112");
  List(L"\\Device\\uhfTestA", L"COM19");
  List(L"\\Device\\uhfTestC", L"COM5");
  List(L"\\Device\\uhfTestD", L"LPT7");              // not a COM port
  List(L"\\Device\\uhfTestE", L"COM77", REG_DWORD);  // not a name

  std::vector<port::PortEntry> coms;
  for (const auto& e : port::ListPorts("", ""))
    if (e.name.rfind("COM", 0) == 0) coms.push_back(e);
  ASSERT_GE(coms.size(), 10u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(coms[n - 1].name, "COM" + std::to_string(n));
  EXPECT_EQ(coms[4].note, "serial port \\Device\\uhfTestC");

  // Beyond COM8 only what the system lists (Wine may list its own ports too).
  std::vector<std::string> ours;
  for (size_t i = 8; i < coms.size(); ++i)
    if (coms[i].note.find("uhfTest") != std::string::npos)
      ours.push_back(coms[i].name + " " + coms[i].device + " " + coms[i].note);
  EXPECT_EQ(ours,
            (std::vector<std::string>{"COM19 \\\\.\\COM19 serial port \\Device\\uhfTestA",
                                      "COM112 \\\\.\\COM112 serial port \\Device\\uhfTestB"}));
  for (size_t i = 9; i < coms.size(); ++i)
    EXPECT_LT(std::stoi(coms[i - 1].name.substr(3)), std::stoi(coms[i].name.substr(3)));
}

}  // namespace
