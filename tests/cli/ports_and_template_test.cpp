// SPDX-License-Identifier: Apache-2.0
// The port list and the encoding pattern.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/epc_template.h"
#include "cli_fixture.h"
#include "common/temp_config_home.h"
#include "port/port_list.h"
#include "sim/virtual_reader.h"

namespace {

namespace fs = std::filesystem;

// Checks the port list, both from port::ListPorts and as "uhfctl ports" prints it, and then the
// EPC patterns that number tags. The list tests create a TempConfigHome before anything else and
// fill it with COM links, a small dev folder or a window.ini, so the expected entries are known.
// Entry finds a port by its exact name and returns a pointer into the caller's vector, or null;
// the vector must outlive it, and the tests assert it before reading a field.
const port::PortEntry* Entry(const std::vector<port::PortEntry>& entries, const std::string& name) {
  const auto it =
      std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

// The bus prefix and the "-if00-port0" tail go, and underscores become spaces. The serial number
// in the first name is dropped, but the last word of the next two is part of the product and
// stays, as do hyphens inside a name.
TEST(PortsList, AdapterNamesFromByIdNames) {
  EXPECT_EQ(port::AdapterName("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
            "FTDI FT232R USB UART");
  EXPECT_EQ(port::AdapterName("usb-1a86_USB2.0-Serial-if00-port0"), "1a86 USB2.0-Serial");
  EXPECT_EQ(port::AdapterName("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"),
            "Prolific Technology Inc. USB-Serial Controller");
  EXPECT_EQ(port::AdapterName("pci-Plain"), "Plain");
}

TEST(PortsList, ListsComLinksDevicesAndInProcessReaders) {
  TempConfigHome home;
  sim::VirtualReader reader;
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.PublishAsCom(3));
  // The link is named in lower case and listed as COM12. Its target does not exist, which must
  // change the note but not hide the entry.
  fs::create_symlink("/nonexistent/tty", ComLinkFolder() + "/com12");

  const fs::path dev = fs::path(home.dir()) / "dev";
  fs::create_directories(dev / "serial/by-id");
  // Ordinary files play the devices, so the listing has to go by name and cannot insist on a real
  // terminal.
  std::ofstream(dev / "ttyUSB0").put('x');
  std::ofstream(dev / "ttyACM1").put('x');
  std::ofstream(dev / "ttyS0").put('x');  // not listed beside COMn
  // A relative target is resolved from the by-id folder, so two levels up is dev itself.
  fs::create_symlink("../../ttyUSB0",
                     dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

  const auto entries = port::ListPorts(dev.string());
  // COM1 to COM8 are listed with or without a link; COM12 lies beyond them and appears because of
  // its link.
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Entry(entries, "COM" + std::to_string(n))) << n;
  const auto* com3 = Entry(entries, "COM3");
  ASSERT_TRUE(com3);
  EXPECT_EQ(com3->note, "virtual reader on " + reader.SlavePath());
  const auto* com12 = Entry(entries, "COM12");
  ASSERT_TRUE(com12);
  EXPECT_EQ(com12->note, "per-user link to /nonexistent/tty (missing)");

  const auto* usb = Entry(entries, (dev / "ttyUSB0").string());
  ASSERT_TRUE(usb);
  // ttyUSB0 carries no adapter name itself; the note is taken from the by-id link that points to
  // it.
  EXPECT_EQ(usb->note, "FTDI FT232R USB UART");
  const auto* acm = Entry(entries, (dev / "ttyACM1").string());
  ASSERT_TRUE(acm);
  const auto* byId =
      Entry(entries, (dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
  ASSERT_TRUE(byId);
  // canonical also resolves links in the path of the temporary folder, so both sides are compared
  // in full.
  EXPECT_EQ(byId->device, fs::canonical(dev / "ttyUSB0").string());
  EXPECT_FALSE(Entry(entries, (dev / "ttyS0").string()));
  EXPECT_TRUE(Entry(entries, "sim"));

  // Once the reader is gone its link dangles.
  const std::string slave = reader.SlavePath();
  reader.Vanish();
  // The first list is a snapshot, so the change only shows in a new one.
  const auto after = port::ListPorts(dev.string());
  ASSERT_TRUE(Entry(after, "COM3"));
  EXPECT_EQ(Entry(after, "COM3")->note, "per-user link to " + slave + " (missing)");
}

// ports --names, which completion offers: the ports there now, each once.
TEST(PortsList, NamesAreThePortsThereNowEachOnce) {
  TempConfigHome home;
  sim::VirtualReader reader;
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.PublishAsCom(3));
  fs::create_symlink("/nonexistent/tty", ComLinkFolder() + "/com12");
  const auto r = RunCli({"ports", "--names"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto names = Lines(r.out);
  EXPECT_EQ(std::count(names.begin(), names.end(), "COM3"), 1) << r.out;
  EXPECT_EQ(std::count(names.begin(), names.end(), "sim"), 1) << r.out;
  // The full list shows COM12 as missing, but a name without a port behind it is no use for
  // completion.
  EXPECT_EQ(std::count(names.begin(), names.end(), "COM12"), 0) << r.out;
  // A tab separates name and note in the full list, so finding none means that only names were
  // printed.
  for (const auto& name : names) EXPECT_EQ(name.find('\t'), std::string::npos) << name;
}

// Names from the system reach the terminal escaped, like any other text
// from outside.
TEST(PortsList, UhfctlPrintsTheListEscaped) {
  TempConfigHome home;
  // A link target may hold any byte except NUL, here ESC and BEL, and need not exist.
  fs::create_symlink("/nonexistent/\x1b]0;owned\x07", ComLinkFolder() + "/com14");
  const auto r = RunCli({"ports"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("link to /nonexistent/\\x1b]0;owned\\x07 (missing)\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// The window's file is read with a guard: a FIFO or an endless device in
// its place is refused at once and said so; of many remembered readers,
// the eight newest are listed, each once.
TEST(PortsList, UhfctlReadsTheWindowsFileWithAGuard) {
  TempConfigHome home;
  const std::string windowIni = home.dir() + "/uhfdesk/window.ini";
  // A plain open for reading would block here, since nothing ever writes to this FIFO.
  ASSERT_EQ(::mkfifo(windowIni.c_str(), 0600), 0);
  auto r = RunCli({"ports"});  // waited for a writer before
  // An unusable window file costs only a note on stderr; the ports are still listed with status 0.
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find(windowIni + " ignored (a FIFO)"), std::string::npos) << r.err;

  fs::remove(windowIni);
  // The check must look at what the link leads to, as the link itself is harmless but its target
  // never ends.
  fs::create_symlink("/dev/zero", windowIni);
  r = RunCli({"ports"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find(windowIni + " ignored (a device)"), std::string::npos) << r.err;

  fs::remove(windowIni);
  {
    // The inner block closes the stream, so the whole file is written before uhfctl reads it.
    std::ofstream file(windowIni);
    file << "[network]\nrecent=\"";
    // i % 10 gives only ports 1000 to 1009, each 2,000 times, so ten readers remain once repeats
    // are dropped and two must be left out.
    for (int i = 0; i < 20000; ++i) file << "tcp://10.0.0.1:" << 1000 + i % 10 << " ";
    file << "\"\n";
  }
  r = RunCli({"ports"});
  EXPECT_EQ(r.rc, 0) << r.err;
  int listed = 0;
  for (const auto& line : Lines(r.out)) listed += line.rfind("tcp://", 0) == 0;
  EXPECT_EQ(listed, 8) << r.out;
  EXPECT_NE(r.out.find("tcp://10.0.0.1:1007\t"), std::string::npos) << r.out;
}

TEST(EpcTemplate, DecimalAndHexCounters) {
  std::string error;
  const auto dec = cli::EpcTemplate::Parse("e2801160000000000000nnnn", &error);
  ASSERT_TRUE(dec) << error;
  EXPECT_EQ(dec->MaxNumber(), 9999u);
  // Each n is one decimal digit in its own half byte, so 1234 becomes 0x12 0x34 and not 0x04D2.
  EXPECT_EQ(dec->Epc(1234),
            (std::vector<std::uint8_t>{0xE2, 0x80, 0x11, 0x60, 0, 0, 0, 0, 0, 0, 0x12, 0x34}));
  EXPECT_TRUE(dec->Matches(dec->Epc(42)));
  EXPECT_FALSE(
      dec->Matches({0xE2, 0x80, 0x11, 0x60, 0, 0, 0, 0, 0, 0, 0x12, 0x3A}));  // not decimal
  EXPECT_FALSE(dec->Matches({0xE2, 0x80, 0x11, 0x61, 0, 0, 0, 0, 0, 0, 0x12, 0x34}));

  // Each x is a full hex digit, so six of them reach 0xFFFFFF, and the counter may stand before
  // the fixed part.
  const auto hex = cli::EpcTemplate::Parse("xxxxxx000000000000000001", &error);
  ASSERT_TRUE(hex) << error;
  EXPECT_EQ(hex->MaxNumber(), 0xFFFFFFu);
  EXPECT_EQ(hex->Epc(0xABCDEF)[0], 0xAB);
  EXPECT_TRUE(hex->Matches(hex->Epc(0xABCDEF)));

  // In turn: too short and without a counter, 25 digits instead of 24, decimal and hex counters
  // mixed, a counter split in two, no counter at all, and a character that is not hex.
  for (const char* bad :
       {"E2801160000000000000", "E2801160000000000000nnnnn", "E28011600000000000nnxxxx",
        "E280116000000000nnn0nnnn", "E2801160000000000000ABCD", "Q2801160000000000000nnnn"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(cli::EpcTemplate::Parse(bad, &error));
    EXPECT_EQ(error.rfind("template: ", 0), 0u);
  }
}

}  // namespace
