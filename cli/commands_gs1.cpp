// SPDX-License-Identifier: Apache-2.0
// The GS1 view of tags: decode, tid, epc --decode, and the numbering of
// encode --sgtin/--sscc/--grai/--giai.
#include "cli/commands_gs1.h"

#include "cli/command_table.h"

#include "cli/encode_batch.h"
#include "cli/gs1_output.h"
#include "cli/hex.h"
#include "cli/single_tag.h"
#include "gs1/epc_encode.h"
#include "gs1/gs1_digits.h"

namespace cli {

namespace {

constexpr int kTidMostWords = 16;  // class, model, XTID header and the longest serial fit

// The hexadecimal arguments of decode and tid --decode.
std::variant<std::vector<std::vector<std::uint8_t>>, std::string> HexArguments(
    const CommandLine& line) {
  std::vector<std::vector<std::uint8_t>> all;
  for (const auto& a : line.arguments) {
    const auto bytes = ParseHexBytes(a);
    if (!bytes) return line.command + ": '" + a + "' is not hexadecimal bytes";
    all.push_back(*bytes);
  }
  return all;
}

// The first byte of a TID: its allocation class (E2h GS1, E0h and E3h ISO).
bool TidClass(std::uint8_t b) { return b == 0xE2 || b == 0xE0 || b == 0xE3; }

// Says on stderr why what decode shows raw is not a GS1 EPC, when it can:
// a GS1 header whose fields do not fit, or bytes that look like a TID.
void NoteRaw(Context& c, const std::vector<std::uint8_t>& bytes, const gs1::Epc& epc) {
  if (epc.decoded() || bytes.empty()) return;
  const std::string hex = wire::HexCompact(bytes);
  if (!epc.whyRaw.empty())
    c.Note("decode: " + hex + " is shown raw, " + epc.whyRaw);
  else if (TidClass(bytes[0]))
    c.Note("decode: " + hex + " looks like a TID; `uhfctl tid --decode " + hex +
           "` decodes it, no reader needed");
}

Preparation Decode(const CommandLine& line, bool json) {
  auto arguments = HexArguments(line);
  if (auto* error = std::get_if<std::string>(&arguments)) return *error;
  return Prepared{.action =
                      [epcs = std::get<0>(std::move(arguments)), json](Context& c) {
                        for (const auto& bytes : epcs) {
                          const auto epc = gs1::DecodeEpc(bytes);
                          if (json)
                            c.out() << json::Emit(EpcJson(bytes, epc)) << '\n';
                          else
                            c.out() << wire::HexCompact(bytes) << ' ' << EpcLine(epc) << '\n';
                          NoteRaw(c, bytes, epc);
                        }
                        return static_cast<int>(kExitOk);
                      },
                  .needsReader = false};
}

void PrintTid(Context& c, bool json, const std::vector<std::uint8_t>& bytes) {
  const auto decoded = gs1::DecodeTid(bytes);
  if (json)
    c.out() << json::Emit(TidJson(bytes, decoded)) << '\n';
  else
    c.out() << wire::HexCompact(bytes) << ' ' << decoded.text << '\n';
}

// tid --decode HEX...: TIDs given, no reader.
Preparation DecodeTids(const CommandLine& line, bool json) {
  if (line.arguments.empty()) return std::string("tid: --decode needs the TID in hexadecimal");
  auto arguments = HexArguments(line);
  if (auto* error = std::get_if<std::string>(&arguments)) return *error;
  return Prepared{.action =
                      [tids = std::get<0>(std::move(arguments)), json](Context& c) {
                        for (const auto& bytes : tids) PrintTid(c, json, bytes);
                        return static_cast<int>(kExitOk);
                      },
                  .needsReader = false};
}

// TIDs differ in length and a read past the end is refused whole: the
// longest read that succeeds, found by halving between what was read and
// what was refused.
reader::Outcome<std::vector<std::uint8_t>> ReadWholeTid(Context& c) {
  auto read = c.session->ReadMemory(reader::Bank::Tid, 0, kTidMostWords);
  if (read.ok() || read.failure != reader::Failure::Refused) return read;
  // The longest read that succeeded; until one does, the latest refusal
  // (the words it asked for are what the failure is about).
  reader::Outcome<std::vector<std::uint8_t>> best = read;
  int readable = 0, refused = kTidMostWords;
  while (refused - readable > 1 && !c.Stopped()) {
    const int words = (readable + refused) / 2;
    auto shorter = c.session->ReadMemory(reader::Bank::Tid, 0, words);
    if (shorter.ok()) {
      readable = words;
      best = std::move(shorter);
    } else if (shorter.failure == reader::Failure::Refused) {
      refused = words;
      if (readable == 0) best = std::move(shorter);
    } else {
      return shorter;
    }
  }
  return best;
}

Prepared Tid(bool json) {
  return {[json](Context& c) {
    if (const int rc = NoteCrowdBeforeRead(c, "tid"); rc != kExitOk) return rc;
    const auto tid = ReadWholeTid(c);
    if (!tid.ok()) return c.Fail("tid", tid);
    PrintTid(c, json, tid.value);
    return static_cast<int>(kExitOk);
  }};
}

// --- encode with a GS1 key ---

struct KeyKind {
  const char* option;                              // "--sgtin"
  std::optional<std::string> EncodeOptions::*key;  // where it is given
  gs1::Scheme narrow;                              // the 96-bit scheme, the default
  gs1::Scheme wide;                                // the one --scheme may choose instead
};
const KeyKind kKeyKinds[] = {
    {"--sgtin", &EncodeOptions::sgtin, gs1::Scheme::Sgtin96, gs1::Scheme::Sgtin198},
    {"--sscc", &EncodeOptions::sscc, gs1::Scheme::Sscc96, gs1::Scheme::Sscc96},
    {"--grai", &EncodeOptions::grai, gs1::Scheme::Grai96, gs1::Scheme::Grai170},
    {"--giai", &EncodeOptions::giai, gs1::Scheme::Giai96, gs1::Scheme::Giai202},
};

}  // namespace

bool IsGs1Encode(const EncodeOptions& options) {
  for (const auto& k : kKeyKinds)
    if (options.*k.key) return true;
  return false;
}

std::vector<std::string> EncodingSchemeNames() {
  std::vector<std::string> names;
  for (const auto& k : kKeyKinds)
    for (const gs1::Scheme s : {k.narrow, k.wide})
      if (names.empty() || names.back() != gs1::SchemeName(s))
        names.emplace_back(gs1::SchemeName(s));
  return names;
}

std::variant<Gs1Numbering, std::string> PrepareGs1Numbering(const EncodeOptions& options) {
  // One key, with its company prefix's length, filter and first serial:
  // the declarations have seen to that.
  const KeyKind* kind = nullptr;
  for (const auto& k : kKeyKinds)
    if (options.*k.key) kind = &k;
  const std::string key = *(options.*kind->key);
  const std::optional<long long> digits = options.prefixDigits, filter = options.filter;
  const std::string* fromText = &*options.from;
  const auto from = ParseInteger(*fromText, 0, 999999999999999999LL);
  if (!from || !gs1::AllDigits(*fromText))
    return "encode: --from must be a decimal serial, got '" + *fromText + "'";

  gs1::Scheme scheme = kind->narrow;
  if (const auto& name = options.scheme) {
    if (!gs1::SchemeFromName(*name, &scheme) || (scheme != kind->narrow && scheme != kind->wide))
      return "encode: --scheme '" + *name + "' does not go with " + kind->option;
  }
  const int n = static_cast<int>(*digits);
  const bool sscc = scheme == gs1::Scheme::Sscc96;
  if (sscc && key.size() != static_cast<std::size_t>(n) + 1)
    return "encode: --sscc takes the extension digit and the " + std::to_string(n) +
           "-digit company prefix (" + std::to_string(n + 1) + " digits), got " +
           std::to_string(key.size());
  // The serial reference fills what the company prefix leaves of 16 digits.
  if (sscc && fromText->size() > static_cast<std::size_t>(16 - n) &&
      fromText->find_first_not_of('0') != std::string::npos &&
      fromText->size() - fromText->find_first_not_of('0') > static_cast<std::size_t>(16 - n))
    return "encode: --from " + *fromText +
           " is too long for the SSCC's serial reference: " + std::to_string(16 - n) +
           " digits beside a " + std::to_string(n) + "-digit company prefix";
  // A serial written with leading zeros keeps its width; an SSCC's serial
  // reference always fills its digits.
  const std::size_t width =
      sscc ? static_cast<std::size_t>(16 - n)
           : (fromText->size() > 1 && (*fromText)[0] == '0' ? fromText->size() : 0);
  const std::uint64_t most = sscc ? gs1::PowerOfTen(16 - n) - 1
                             : scheme == gs1::Scheme::Sgtin96 || scheme == gs1::Scheme::Grai96
                                 ? (std::uint64_t{1} << 38) - 1
                                 : 999999999999999999ULL;
  const auto serialOf = [width](std::uint64_t number) {
    return width ? gs1::PaddedDigits(number, static_cast<int>(width)) : std::to_string(number);
  };
  auto epcOf = [=](std::uint64_t number, std::string* why) {
    gs1::Encoded e;
    if (sscc) {
      const std::string body = key + serialOf(number);
      e = gs1::EncodeKey(scheme, body + gs1::CheckDigit(body), n, static_cast<int>(*filter), "");
    } else {
      e = gs1::EncodeKey(scheme, key, n, static_cast<int>(*filter), serialOf(number));
    }
    if (!e.ok() && why) *why = e.error;
    return e.bytes;
  };
  std::string why;
  const auto first = epcOf(static_cast<std::uint64_t>(*from), &why);
  if (first.empty()) return "encode: " + why;
  // A tag of this batch: same scheme and company prefix, and the same
  // reference up to where the serial starts.
  const auto firstEpc = gs1::DecodeEpc(first);
  const std::size_t fixedReference =
      sscc ? 1
           : (scheme == gs1::Scheme::Giai96 || scheme == gs1::Scheme::Giai202
                  ? key.size() - static_cast<std::size_t>(n)
                  : firstEpc.reference.size());
  const std::string cp = firstEpc.companyPrefix,
                    reference = firstEpc.reference.substr(0, fixedReference);
  auto matches = [scheme, cp, reference](const std::vector<std::uint8_t>& bytes) {
    const auto e = gs1::DecodeEpc(bytes);
    return e.scheme == scheme && e.companyPrefix == cp && e.reference.rfind(reference, 0) == 0;
  };
  auto describe = [](const std::vector<std::uint8_t>& bytes) { return gs1::DecodeEpc(bytes).uri; };
  return Gs1Numbering{EpcNumbering{epcOf, matches, most, describe},
                      static_cast<std::uint64_t>(*from)};
}

Prepared EpcDecoded(bool asJson) {
  return {[asJson](Context& c) {
    if (const int rc = NoteCrowdBeforeRead(c, "epc"); rc != kExitOk) return rc;
    const auto epc = c.session->ReadEpc();
    if (!epc.ok()) return c.Fail("epc", epc);
    const auto decoded = gs1::DecodeEpc(epc.value);
    if (asJson)
      c.out() << json::Emit(EpcJson(epc.value, decoded)) << '\n';
    else
      c.out() << wire::HexCompact(epc.value) << ' ' << EpcLine(decoded) << '\n';
    return static_cast<int>(kExitOk);
  }};
}

void DeclareGs1Commands(CommandTable& t) {
  auto decodeJson = std::make_shared<bool>(false);
  auto& decode = t.Add(
      {"decode", "decode HEX... [--json]", "show the GS1 identity of EPCs given in hexadecimal",
       "Output: 'HEX TAG_URI KEY=VALUE...' per EPC, e.g.\n"
       "3074257BF7194E4000001A85 urn:epc:tag:sgtin-96:3.0614141.812345.6789 "
       "gtin=80614141123458 serial=6789\n"
       "What is no valid GS1 encoding shows as urn:epc:raw:BITS.xHEX.\n"
       "No reader is needed.\n",
       1, -1},
      [decodeJson](const CommandLine& line, const auto&) { return Decode(line, *decodeJson); });
  t.Flag(decode, "--json", *decodeJson,
         "one object per EPC: epc, scheme, filter, tag_uri, uri,\n"
         "company_prefix and the key fields (gtin, serial, sscc,\n"
         "gln, extension, grai, giai)");
  auto tidJson = std::make_shared<bool>(false);
  auto tidDecode = std::make_shared<bool>(false);
  auto& tid = t.Add({"tid", "tid [--json]\n       uhfctl tid --decode HEX... [--json]",
                     "read and decode the TID of the single tag in the field",
                     "Output: 'HEX DECODED', e.g. E280110C2000778CF552094E designer 001h Impinj,\n"
                     "model 10Ch, serial 778CF552094E. A read past the TID's end is read again\n"
                     "shorter.\n",
                     0, -1},
                    [tidJson, tidDecode](const CommandLine& line, const auto&) -> Preparation {
                      if (*tidDecode) return DecodeTids(line, *tidJson);
                      if (!line.arguments.empty())
                        return std::string("tid: a TID given in hexadecimal goes with --decode");
                      return Tid(*tidJson);
                    });
  t.Flag(tid, "--json", *tidJson, "tid, class, mdid, maker, model_number, xtid, serial, text");
  t.Flag(tid, "--decode", *tidDecode, "decode TIDs given in hexadecimal; no reader is needed");
}

}  // namespace cli
