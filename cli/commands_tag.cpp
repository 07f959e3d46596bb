// SPDX-License-Identifier: Apache-2.0
// The one-exchange commands: identify, epc, read, write, write-epc,
// set-address, encrypt, and the port list.
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/command_table.h"
#include "cli/commands_gs1.h"
#include "cli/epc_write.h"
#include "cli/hex.h"
#include "cli/json.h"
#include "cli/printable_text.h"
#include "cli/remembered_ports.h"
#include "cli/single_tag.h"
#include "port/net_port.h"
#include "port/port_list.h"
#include "reader/address_security.h"
#include "reader/tag_memory.h"

namespace cli {

namespace {

// Carries out the commands made of one or a few exchanges with the reader, and lists the ports. A
// Declare function describes a command and its options to the table; when the command is given,
// its handler checks the arguments and returns an error text or an action. The action runs later
// on the open session, so it carries copies of the checked values. The commands that write tag
// memory share one pattern: write, read back if --verify was given, compare, and end with
// kExitMismatch on a difference. Listing the ports needs no reader.
constexpr int kMaxReadWords = 120;  // the reply's length byte holds 2·W
// The one EPC length write-epc takes: 12 bytes are 96 bits, 24 digits or 6 words.
constexpr int kEpcBytes = 12;

std::optional<reader::Bank> ParseBank(std::string_view text) {
  if (const auto bank = reader::BankOfKeyword(text)) return bank;
  // Tried after the keywords; the range check comes before the cast, so no number without a bank
  // becomes a Bank value.
  if (auto n = ParseInteger(text, 0, reader::kBankCount - 1)) return static_cast<reader::Bank>(*n);
  return std::nullopt;
}

// The BANK argument's keywords, for completion.
std::vector<std::string> BankWords() {
  // Taken from the bank table, so a new bank's keyword is offered without a change here; the
  // numbers are accepted too but not offered.
  std::vector<std::string> words;
  for (const auto& b : reader::kBanks) words.emplace_back(b.keyword);
  return words;
}

// Bytes as hexadecimal digits, or {"NAME": "digits"} with --json.
void PrintHex(Context& c, bool asJson, const char* name, const std::vector<std::uint8_t>& bytes) {
  // name is the JSON key and has no effect on the plain form.
  if (asJson)
    c.out() << json::Emit({{name, wire::HexCompact(bytes)}}) << "\n";
  else
    c.out() << wire::HexCompact(bytes) << "\n";
}

void DeclareIdentify(CommandTable& t) {
  // Shared because the parser sets the flag after this function has returned; the handler then
  // copies its value into the action.
  auto asJson = std::make_shared<bool>(false);
  auto& app = t.Add({"identify", "identify [--json]", "show the reader's version and bus address",
                     "Output: 'version TEXT' and 'address N' lines, or one JSON object.\n"},
                    [asJson](const auto&, const auto&) -> Preparation {
                      // identifiesItself marks an action that makes the Identify exchange on its
                      // own.
                      return Prepared{.action =
                                          [asJson = *asJson](Context& c) {
                                            const auto id = c.session->Identify();
                                            if (!id.ok()) return c.Fail("identify", id);
                                            if (asJson)
                                              c.out() << json::Emit({{"version", id.value.version},
                                                                     {"address", id.value.address}})
                                                      << "\n";
                                            else
                                              c.out() << "version " << id.value.version << "\n"
                                                      << "address " << id.value.address << "\n";
                                            return static_cast<int>(kExitOk);
                                          },
                                      .identifiesItself = true};
                    });
  t.Flag(app, "--json", *asJson, "one JSON object: version, address");
}

void DeclareEpc(CommandTable& t) {
  auto asJson = std::make_shared<bool>(false);
  auto decode = std::make_shared<bool>(false);
  auto& app =
      t.Add({"epc", "epc [--decode] [--json]", "read the EPC of the single tag in the field",
             "Output: 24 hexadecimal digits, or {\"epc\": \"...\"}.\n"},
            [asJson, decode](const CommandLine&, const auto&) -> Preparation {
              // With --decode the whole action is built elsewhere; what follows serves the plain
              // EPC.
              if (*decode) return EpcDecoded(*asJson);
              return Prepared{[asJson = *asJson](Context& c) {
                // Comes before the read, and any status but kExitOk ends the command without
                // reaching ReadEpc.
                if (const int rc = NoteCrowdBeforeRead(c, "epc"); rc != kExitOk) return rc;
                const auto epc = c.session->ReadEpc();
                if (!epc.ok()) return c.Fail("epc", epc);
                PrintHex(c, asJson, "epc", epc.value);
                return static_cast<int>(kExitOk);
              }};
            });
  t.Flag(app, "--json", *asJson, "{\"epc\": \"...\"}");
  t.Flag(app, "--decode", *decode, "add its GS1 identity as 'uhfctl decode' shows it");
}

void DeclareRead(CommandTable& t) {
  auto asJson = std::make_shared<bool>(false);
  auto& app =
      t.Add({"read",
             "read BANK WORDADDR COUNT [--json]",
             "read COUNT words of a tag memory bank",
             "BANK: reserved, epc, tid, user (or 0-3). COUNT: 1 to 120 words.\n"
             "Output: the bytes as hexadecimal digits.\n",
             3,
             3,
             {BankWords()}},
            [asJson](const CommandLine& line, const auto&) -> Preparation {
              // The table is told to take exactly three arguments, which is why a[0] to a[2] are
              // used without a size check.
              const auto& a = line.arguments;
              const auto bank = ParseBank(a[0]);
              if (!bank) return "read: BANK must be reserved, epc, tid, user or 0-3";
              const auto address = ParseInteger(a[1], 0, 255);
              if (!address) return "read: WORDADDR must be 0 to 255";
              // COUNT is in words of two bytes: the largest, 120, brings 240 bytes, printed as 480
              // digits.
              const auto count = ParseInteger(a[2], 1, kMaxReadWords);
              if (!count)
                return "read: COUNT must be 1 to " + std::to_string(kMaxReadWords) + " words";
              // The values are unwrapped and copied, since the optionals end with the handler and
              // the action runs after it.
              return Prepared{[bank = *bank, address = static_cast<int>(*address),
                               count = static_cast<int>(*count), asJson = *asJson](Context& c) {
                const auto data = c.session->ReadMemory(bank, address, count);
                if (!data.ok()) return c.Fail("read", data);
                PrintHex(c, asJson, "data", data.value);
                return static_cast<int>(kExitOk);
              }};
            });
  t.Flag(app, "--json", *asJson, "{\"data\": \"...\"}");
}

// Writes, then with verify reads back with readBack and compares.
int WriteAndVerify(Context& c, std::string_view what, reader::Bank bank, int address,
                   const std::vector<std::uint8_t>& data, bool verify,
                   const std::function<reader::Outcome<std::vector<std::uint8_t>>()>& readBack) {
  const auto written = c.session->WriteMemory(bank, address, data);
  if (!written.ok()) return c.Fail(what, written);
  if (verify) {
    // The write has already taken place here, so this exit status means written but not verified.
    if (c.Stopped()) return kExitInterrupted;
    // The caller supplies how the data is fetched; this runs after a successful write and only
    // with verify.
    const auto back = readBack();
    if (!back.ok()) return c.Fail(std::string(what) + ": verify", back);
    // Vectors are compared by length as well as by content, so a short reply fails the check too.
    if (back.value != data) {
      return c.Error(what,
                     "verify failed: wrote " + wire::HexCompact(data) + ", read back " +
                         wire::HexCompact(back.value),
                     kExitMismatch);
    }
  }
  c.Note(std::string(what) + ": wrote " + std::to_string(data.size()) + " bytes" +
         (verify ? ", verified" : ""));
  return kExitOk;
}

// With the PC word's length: a tag that held a longer EPC reports 96 bits
// from now on.
int WriteEpc(Context& c, const std::vector<std::uint8_t>& epc, bool verify) {
  // Read first, because WriteEpcWithLength needs the tag's present PC word; if this fails, nothing
  // has been written.
  const auto pc = ReadPcWord(*c.session);
  if (!pc.ok()) return c.Fail("write-epc: reading the tag's PC word", pc);
  const auto written = WriteEpcWithLength(*c.session, pc.value, epc);
  if (!written.ok()) return c.Fail("write-epc", written);
  if (verify) {
    if (c.Stopped()) return kExitInterrupted;
    // The length of the new EPC is passed along, and ReadBackDifference answers with an empty text
    // when the tag holds what was written.
    const auto back = ReadBackEpc(*c.session, epc.size());
    if (!back.ok()) return c.Fail("write-epc: verify", back);
    if (const auto difference = ReadBackDifference(back.value, epc); !difference.empty())
      return c.Error("write-epc",
                     "verify failed: wrote " + wire::HexCompact(epc) + ", " + difference,
                     kExitMismatch);
  }
  c.Note("write-epc: wrote " + std::to_string(epc.size()) + " bytes" +
         (verify ? ", verified" : ""));
  return kExitOk;
}

Preparation Write(const std::vector<std::string>& a, bool verify) {
  const auto bank = ParseBank(a[0]);
  if (!bank) return "write: BANK must be reserved, epc, tid, user or 0-3";
  const auto address = ParseInteger(a[1], 0, 255);
  if (!address) return "write: WORDADDR must be 0 to 255";
  const auto data = ParseHexBytes(a[2]);
  // Tag memory is written in words of two bytes: 0A0B is one word, 0A0B0C is three bytes and
  // refused, and so is data with no bytes.
  if (!data || data->empty() || data->size() % 2)
    return "write: HEXDATA must be whole words of hexadecimal digits, e.g. 0A0B";
  // Rounds an odd limit down to whole words: 91 would give 90, and 90 stays 90.
  const int maxBytes = reader::kMaxWriteBytes - reader::kMaxWriteBytes % 2;
  if (static_cast<int>(data->size()) > maxBytes)
    return "write: at most " + std::to_string(maxBytes) + " bytes at once";
  return Prepared{
      .action =
          [bank = *bank, address = static_cast<int>(*address), data = *data, verify](Context& c) {
            // Reads back as many words as were written, so 90 bytes ask for 45; the count has to
            // match or the comparison fails on length alone.
            const int words = static_cast<int>(data.size() / 2);
            return WriteAndVerify(c, "write", bank, address, data, verify,
                                  [&] { return c.session->ReadMemory(bank, address, words); });
          },
      .printsData = false};
}

void DeclareWrite(CommandTable& t) {
  auto verify = std::make_shared<bool>(false);
  // HEXDATA is one argument of exactly three, so digits with spaces between them need quotes.
  auto& app = t.Add(
      {"write",
       "write BANK WORDADDR HEXDATA [--verify]",
       "write words into a tag memory bank",
       "HEXDATA: whole words, e.g. 0A0B or '0A 0B' (at most 90 bytes).\n",
       3,
       3,
       {BankWords()}},
      [verify](const CommandLine& line, const auto&) { return Write(line.arguments, *verify); });
  t.Flag(app, "--verify", *verify, "read the words back; a difference exits with 6");
}

void DeclareWriteEpc(CommandTable& t) {
  auto verify = std::make_shared<bool>(false);
  auto anyTag = std::make_shared<bool>(false);
  auto& app = t.Add(
      {"write-epc", "write-epc EPC [--verify] [--any-tag]", "write a new EPC (12 bytes) to the tag",
       "Only with one tag in the field: with more, nothing is written and it exits\n"
       "with 8.\n",
       1, 1},
      [verify, anyTag](const CommandLine& line, const auto&) -> Preparation {
        const auto& a = line.arguments;
        const auto epc = ParseHexBytes(a[0]);
        if (!epc || epc->size() != kEpcBytes) return "write-epc: EPC must be 24 hexadecimal digits";
        return Prepared{.action =
                            [epc = *epc, verify = *verify, anyTag = *anyTag](Context& c) {
                              // --any-tag skips the count, and with it the refusal to write into a
                              // crowded field.
                              if (!anyTag) {
                                const FieldCount field = CountTagsInField(c, "write-epc");
                                if (field.rc != kExitOk) return field.rc;
                                // Counting none is not refused here: the command goes on, and
                                // reading the PC word decides what is reported.
                                if (field.tags > 1)
                                  return c.Error("write-epc",
                                                 CrowdText(field.tags) + " (nothing written)",
                                                 kExitCrowded);
                                // Last chance to stop with the tag untouched; with --verify,
                                // WriteEpc looks for a stop request again just after its write.
                                if (c.Stopped()) return static_cast<int>(kExitInterrupted);
                              }
                              return WriteEpc(c, epc, verify);
                            },
                        .printsData = false};
      });
  t.Flag(app, "--verify", *verify, "read the EPC back; a difference exits with 6");
  t.Flag(app, "--any-tag", *anyTag, "write to whichever tag the reader reaches");
}

Preparation SetAddress(const std::vector<std::string>& a) {
  // The range is that of a 16-bit number, so the cast to std::uint16_t below loses nothing.
  const auto next = ParseInteger(a[0], 0, 0xFFFF);
  if (!next) return "set-address: NEW must be 0 to 65535 (or 0x0000 to 0xFFFF)";
  return Prepared{.action = [next = static_cast<std::uint16_t>(*next)](Context& c) {
    const auto set = c.session->SetBusAddress(next);
    if (!set.ok()) return c.Fail("set-address", set);
    // The reader takes its new address a moment after replying.
    std::this_thread::sleep_for(std::chrono::milliseconds(reader::kSetAddressSettleMs));
    // The reply to the change is not taken as proof; the reader's own report of its address
    // decides.
    const auto id = c.session->Identify();
    if (!id.ok()) return c.Fail("set-address: identify", id);
    if (id.value.address != next) {
      return c.Error("set-address",
                     "the reader reports address " + std::to_string(id.value.address) + ", not " +
                         std::to_string(next),
                     kExitMismatch);
    }
    // The session is switched after the reader has reported the new address; a failure before this
    // point returns without this call.
    c.session->SetAddress(next);
    c.out() << "address " << next << "\n";
    return static_cast<int>(kExitOk);
  }};
}

// Has nothing to check beforehand, so it returns the action itself and no error text is possible.
Prepared Encrypt() {
  return {.action =
              [](Context& c) {
                const auto done = c.session->Encrypt();
                if (!done.ok()) return c.Fail("encrypt", done);
                // Goes out as a note because the command has no data for stdout.
                c.Note("encrypt: done");
                return static_cast<int>(kExitOk);
              },
          .printsData = false};
}

// What "ports" prints of a port: a line, a JSON object, or its name alone.
enum class PortsForm { Table, Json, Names };

void PrintPort(Context& c, PortsForm form, const port::PortEntry& e) {
  switch (form) {
    case PortsForm::Table:
      // Tabs separate the columns, so the texts pass through Printable, while the JSON form hands
      // them to json::Emit unchanged.
      c.out() << Printable(e.name) << "\t" << Printable(e.device) << "\t" << Printable(e.note)
              << "\n";
      break;
    case PortsForm::Json:
      c.out() << json::Emit({{"name", e.name}, {"device", e.device}, {"note", e.note}}) << "\n";
      break;
    case PortsForm::Names: c.out() << Printable(e.name) << "\n"; break;
  }
}

// A port that opens something now: an in-process reader, or a device that
// is there (not a COM name with nothing behind it, nor a stale link).
bool Present(const port::PortEntry& e) {
  // In-process readers have no device path to look up, so they are settled first.
  if (e.device == "in-process") return true;
#ifdef _WIN32
  return !e.note.empty();  // the system lists the COM port
#else
  // The error_code form does not throw: a path that cannot be examined counts as absent. exists
  // follows links, which is how a stale one is left out.
  std::error_code ec;
  return !e.device.empty() && std::filesystem::exists(e.device, ec);
#endif
}

void DeclarePorts(CommandTable& t) {
  auto asJson = std::make_shared<bool>(false);
  auto names = std::make_shared<bool>(false);
  auto& app = t.Add(
      {"ports", "ports [--json|--names]", "list the ports that can be opened",
       "Columns, tab-separated: name to pass to --port, what it opens, what it is.\n"
       "The network readers the window remembers come last.\n"},
      [asJson, names](const auto&, const auto&) -> Preparation {
        const PortsForm form = *asJson  ? PortsForm::Json
                               : *names ? PortsForm::Names
                                        : PortsForm::Table;
        return Prepared{
            .action =
                [form](Context& c) {
                  // Device names and notes come from the system and the adapters
                  // themselves (a product name is whatever the device says).
                  for (const auto& e : port::ListPorts(c.env.devRoot))
                    if (form != PortsForm::Names || Present(e)) PrintPort(c, form, e);
                  // Receives the reason if the window's settings file is refused; the ports
                  // already listed stand, and the command still ends with kExitOk.
                  std::string refused;
                  for (const auto& name : RememberedNetworkPorts(WindowIniPath(), &refused)) {
                    // A remembered name that does not parse as a network name is passed over
                    // without a note.
                    const auto a = port::ParseNetworkName(name);
                    if (!a) continue;
                    // The device column is built from the parsed parts, so host h and port 4001
                    // show as h:4001.
                    PrintPort(
                        c, form,
                        {name, a->host + ":" + a->port,
                         std::string("network reader, ") + (a->rfc2217 ? "RFC 2217" : "raw TCP") +
                             " (remembered by the window)"});
                  }
                  if (!refused.empty())
                    c.Note("ports: the window's " + WindowIniPath() + " ignored (" + refused + ")");
                  return static_cast<int>(kExitOk);
                },
            .needsReader = false};
      });
  auto* json = t.Flag(app, "--json", *asJson, "one object per line with name, device and note");
  auto* bare = t.Flag(app, "--names", *names,
                      "only the names of the ports there now, one per line\n"
                      "(a COM name with no device behind it is left out)");
  // Both flags choose the one PortsForm, so they exclude each other.
  CommandTable::OneOf({json, bare});
}

}  // namespace

void DeclareTagCommands(CommandTable& t) {
  DeclarePorts(t);
  DeclareIdentify(t);
  DeclareEpc(t);
  DeclareRead(t);
  DeclareWrite(t);
  DeclareWriteEpc(t);
  // Exactly one argument is declared, which SetAddress relies on when it reads a[0].
  t.Add({"set-address", "set-address NEW", "give the reader a new bus address (0 to 65535)",
         "The new address is read back by identifying the reader.\n", 1, 1},
        [](const CommandLine& line, const auto&) { return SetAddress(line.arguments); });
  t.Add({"encrypt", "encrypt", "send the card-encryption command", ""},
        [](const auto&, const auto&) -> Preparation { return Encrypt(); });
}

}  // namespace cli
