// The one-exchange commands: identify, epc, read, write, write-epc,
// set-address, encrypt, and the port list.
#include <chrono>
#include <thread>

#include "cli/context.h"
#include "cli/hex.h"
#include "cli/printable_text.h"
#include "cli/remembered_ports.h"
#include "port/net_port.h"
#include "port/port_list.h"
#include "reader/address_security.h"
#include "reader/tag_memory.h"

namespace cli {

namespace {

constexpr int kMaxReadWords = 120;  // the reply's length byte holds 2·W
constexpr int kEpcBytes = 12;
constexpr int kEpcWordAddress = 2;  // after the CRC and PC words
constexpr int kEpcBank = 1;

std::optional<int> ParseBank(std::string_view text) {
  static constexpr std::string_view kNames[] = {"reserved", "epc", "tid", "user"};
  for (int i = 0; i < 4; ++i)
    if (text == kNames[i]) return i;
  if (auto n = ParseInteger(text, 0, 3)) return static_cast<int>(*n);
  return std::nullopt;
}

Prepared Identify() {
  return {[](Context& c) {
            const auto id = c.session->Identify();
            if (!id.ok()) return c.Fail("identify", id.failure);
            c.out() << "version " << id.value.version << "\n"
                    << "address " << id.value.address << "\n";
            return static_cast<int>(kExitOk);
          },
          true, true};
}

Prepared Epc() {
  return {[](Context& c) {
    const auto epc = c.session->ReadEpc();
    if (!epc.ok()) return c.Fail("epc", epc.failure);
    c.out() << HexCompact(epc.value) << "\n";
    return static_cast<int>(kExitOk);
  }};
}

Preparation Read(const CommandLine& line) {
  const auto bank = ParseBank(line.arguments[0]);
  if (!bank) return "read: BANK must be reserved, epc, tid, user or 0-3";
  const auto address = ParseInteger(line.arguments[1], 0, 255);
  if (!address) return "read: WORDADDR must be 0 to 255";
  const auto count = ParseInteger(line.arguments[2], 1, kMaxReadWords);
  if (!count) return "read: COUNT must be 1 to " + std::to_string(kMaxReadWords) + " words";
  return Prepared{[bank = *bank, address = static_cast<int>(*address),
                   count = static_cast<int>(*count)](Context& c) {
    const auto data = c.session->ReadMemory(bank, address, count);
    if (!data.ok()) return c.Fail("read", data.failure);
    c.out() << HexCompact(data.value) << "\n";
    return static_cast<int>(kExitOk);
  }};
}

// Writes, then with verify reads back with readBack and compares.
int WriteAndVerify(Context& c, std::string_view what, int bank, int address,
                   const std::vector<std::uint8_t>& data, bool verify,
                   const std::function<reader::Outcome<std::vector<std::uint8_t>>()>& readBack) {
  const auto written = c.session->WriteMemory(bank, address, data);
  if (!written.ok()) return c.Fail(what, written.failure);
  if (verify) {
    if (c.Stopped()) return kExitInterrupted;
    const auto back = readBack();
    if (!back.ok()) return c.Fail(std::string(what) + ": verify", back.failure);
    if (back.value != data) {
      return c.Error(
          what,
          "verify failed: wrote " + HexCompact(data) + ", read back " + HexCompact(back.value),
          kExitMismatch);
    }
  }
  c.Note(std::string(what) + ": wrote " + std::to_string(data.size()) + " bytes" +
         (verify ? ", verified" : ""));
  return kExitOk;
}

Preparation Write(const CommandLine& line) {
  const auto bank = ParseBank(line.arguments[0]);
  if (!bank) return "write: BANK must be reserved, epc, tid, user or 0-3";
  const auto address = ParseInteger(line.arguments[1], 0, 255);
  if (!address) return "write: WORDADDR must be 0 to 255";
  const auto data = ParseHexBytes(line.arguments[2]);
  if (!data || data->empty() || data->size() % 2)
    return "write: HEXDATA must be whole words of hexadecimal digits, e.g. 0A0B";
  const int maxBytes = kMaxWriteBytes - kMaxWriteBytes % 2;
  if (static_cast<int>(data->size()) > maxBytes)
    return "write: at most " + std::to_string(maxBytes) + " bytes at once";
  return Prepared{[bank = *bank, address = static_cast<int>(*address), data = *data,
                   verify = line.Has("--verify")](Context& c) {
    const int words = static_cast<int>(data.size() / 2);
    return WriteAndVerify(c, "write", bank, address, data, verify,
                          [&] { return c.session->ReadMemory(bank, address, words); });
  }};
}

Preparation WriteEpc(const CommandLine& line) {
  const auto epc = ParseHexBytes(line.arguments[0]);
  if (!epc || epc->size() != kEpcBytes) return "write-epc: EPC must be 24 hexadecimal digits";
  return Prepared{[epc = *epc, verify = line.Has("--verify")](Context& c) {
    return WriteAndVerify(c, "write-epc", kEpcBank, kEpcWordAddress, epc, verify,
                          [&] { return c.session->ReadEpc(); });
  }};
}

Preparation SetAddress(const CommandLine& line) {
  const auto next = ParseInteger(line.arguments[0], 0, 0xFFFF);
  if (!next) return "set-address: NEW must be 0 to 65535 (or 0x0000 to 0xFFFF)";
  return Prepared{[next = static_cast<std::uint16_t>(*next)](Context& c) {
    const auto set = c.session->SetBusAddress(next);
    if (!set.ok()) return c.Fail("set-address", set.failure);
    // The reader takes its new address a moment after replying.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSetAddressSettleMs));
    const auto id = c.session->Identify();
    if (!id.ok()) return c.Fail("set-address: identify", id.failure);
    if (id.value.address != next) {
      return c.Error("set-address",
                     "the reader reports address " + std::to_string(id.value.address) + ", not " +
                         std::to_string(next),
                     kExitMismatch);
    }
    c.session->SetAddress(next);
    c.out() << "address " << next << "\n";
    return static_cast<int>(kExitOk);
  }};
}

Prepared Encrypt() {
  return {[](Context& c) {
    const auto done = c.session->Encrypt();
    if (!done.ok()) return c.Fail("encrypt", done.failure);
    c.Note("encrypt: done");
    return static_cast<int>(kExitOk);
  }};
}

Prepared Ports() {
  return {[](Context& c) {
            // Device names and notes come from the system and the adapters
            // themselves (a product name is whatever the device says).
            for (const auto& e : port::ListPorts(c.env.devRoot))
              c.out() << Printable(e.name) << "\t" << Printable(e.device) << "\t"
                      << Printable(e.note) << "\n";
            for (const auto& name : RememberedNetworkPorts(WindowIniPath())) {
              const auto a = port::ParseNetworkName(name);
              c.out() << Printable(name) << "\t" << Printable(a->host) << ":" << a->port
                      << "\tnetwork reader, " << (a->rfc2217 ? "RFC 2217" : "raw TCP")
                      << " (remembered by the window)\n";
            }
            return static_cast<int>(kExitOk);
          },
          false};
}

}  // namespace

Preparation PrepareReaderCommand(const CommandLine& line) {
  const std::string& name = line.command;
  if (name == "identify") return Identify();
  if (name == "epc") return Epc();
  if (name == "read") return Read(line);
  if (name == "write") return Write(line);
  if (name == "write-epc") return WriteEpc(line);
  if (name == "set-address") return SetAddress(line);
  if (name == "encrypt") return Encrypt();
  if (name == "ports") return Ports();
  return "unknown command '" + name + "'";
}

}  // namespace cli
