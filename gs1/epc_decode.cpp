// SPDX-License-Identifier: Apache-2.0
#include "gs1/epc_decode.h"

#include "gs1/bit_field.h"
#include "gs1/epc_layout.h"
#include "gs1/gs1_digits.h"

namespace gs1 {

namespace {

using layout::Field;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A 7-bit string field: characters up to the first zero one, zeros after
// it. False when a character is outside GS1's set or a bit follows the end.
bool ReadString(std::span<const std::uint8_t> bytes, std::size_t at, int bits, std::string* out) {
  bool ended = false;
  // Only whole 7-bit groups are characters: a 140-bit field gives 20 of them.
  for (int i = 0; i + 7 <= bits; i += 7) {
    const auto c = static_cast<char>(ReadBits(bytes, at + static_cast<std::size_t>(i), 7));
    if (c == 0) {
      // The loop goes on after the end, so that a nonzero character behind it is caught: 'A',
      // zero, 'B' fails at the 'B'.
      ended = true;
    } else if (ended || !IsEncodableCharacter(c)) {
      return false;
    } else {
      out->push_back(c);
    }
  }
  // The bits that make no whole character must be zero too. When bits is a multiple of 7 the count
  // is 0 and ReadBits gives 0.
  return ReadBits(bytes, at + static_cast<std::size_t>(bits / 7 * 7), bits % 7) == 0;
}

// A field by its kind; false when its value breaks the kind's rule, with
// the reason in *why (the field called name).
bool ReadField(std::span<const std::uint8_t> bytes, std::size_t at, Field kind, int bits,
               int digits, std::string* out, std::string_view name, std::string* why) {
  switch (kind) {
    // None and Zero leave *out alone, so a scheme without a serial keeps an empty one.
    case Field::None: return true;
    case Field::String:
      if (ReadString(bytes, at, bits, out)) return true;
      *why =
          "the " + std::string(name) + " holds a character outside GS1's set, or one after its end";
      return false;
    case Field::Zero:
      if (ReadBits(bytes, at, bits) == 0) return true;
      *why = "the " + std::to_string(bits) + " bits after the reference are not zero";
      return false;
    case Field::Integer: *out = std::to_string(ReadBits(bytes, at, bits)); return true;
    case Field::Digits: {
      const std::uint64_t v = ReadBits(bytes, at, bits);
      // The bits can hold more than the digits allow: 24 bits reach 16777215, but a 7-digit prefix
      // ends at 9999999.
      if (v >= PowerOfTen(digits)) {
        *why = "the " + std::string(name) + " " + std::to_string(v) + " has more than " +
               std::to_string(digits) + " digit" + (digits == 1 ? "" : "s");
        return false;
      }
      *out = digits == 0 ? std::string() : PaddedDigits(v, digits);
      return true;
    }
  }
  return false;
}

// What the second and third fields are called in a scheme's words.
std::string_view SecondFieldName(Scheme s) {
  switch (s) {
    case Scheme::Sgtin96:
    case Scheme::Sgtin198: return "item reference";
    case Scheme::Sscc96: return "serial reference";
    case Scheme::Sgln96:
    case Scheme::Sgln195: return "location reference";
    case Scheme::Grai96:
    case Scheme::Grai170: return "asset type";
    // Only the GIAI schemes get here, since DecodeLayout reads GID-96 without calling ReadField.
    default: return "asset reference";
  }
}
std::string_view ThirdFieldName(Scheme s) {
  return s == Scheme::Sgln96 || s == Scheme::Sgln195 ? "extension" : "serial";
}

// Whether the buffer is the scheme's length: its bits rounded up to whole
// bytes or whole 16-bit words, the bits past the scheme's all zero.
bool LengthFits(std::span<const std::uint8_t> bytes, int totalBits, std::string* why) {
  // For 198 bits this allows 25 bytes (whole bytes) or 26 (whole words); for 96 bits both limits
  // are 12.
  const std::size_t minBytes = static_cast<std::size_t>(totalBits + 7) / 8;
  const std::size_t maxBytes = static_cast<std::size_t>(totalBits + 15) / 16 * 2;
  if (bytes.size() < minBytes || bytes.size() > maxBytes) {
    *why = "it has " + std::to_string(totalBits) + " bits, these are " +
           std::to_string(bytes.size() * 8);
    return false;
  }
  const std::size_t tail = bytes.size() * 8 - static_cast<std::size_t>(totalBits);
  // ReadBits keeps no more than 64 bits, so a longer tail is tested in pieces. A 198-bit code in
  // 26 bytes has a tail of 10 bits; 96 bits in 12 bytes leave none and the loop is skipped.
  for (std::size_t done = 0; done < tail; done += 64) {
    const int n = static_cast<int>(tail - done < 64 ? tail - done : 64);
    if (ReadBits(bytes, static_cast<std::size_t>(totalBits) + done, n) != 0) {
      *why = "the bits after its " + std::to_string(totalBits) + " are not zero";
      return false;
    }
  }
  return true;
}

// Builds the keys from the texts already decoded. It chooses by e.scheme, which has to be set
// before the call.
void AddKeys(Epc& e) {
  const std::string& cp = e.companyPrefix;
  const std::string& ref = e.reference;
  switch (e.scheme) {
    case Scheme::Sgtin96:
    case Scheme::Sgtin198: {
      // The first digit of the reference leads the GTIN, ahead of the company prefix: 0614141 and
      // 812345 give 8 0614141 12345, and the check digit 8 makes it 80614141123458.
      const std::string body = ref.substr(0, 1) + cp + ref.substr(1);
      e.keys = {{"gtin", body + CheckDigit(body)}, {"serial", e.serial}};
      break;
    }
    case Scheme::Sscc96: {
      const std::string body = ref.substr(0, 1) + cp + ref.substr(1);
      e.keys = {{"sscc", body + CheckDigit(body)}};
      break;
    }
    case Scheme::Sgln96:
    case Scheme::Sgln195: {
      const std::string body = cp + ref;
      e.keys = {{"gln", body + CheckDigit(body)}, {"extension", e.serial}};
      break;
    }
    case Scheme::Grai96:
    case Scheme::Grai170: {
      // The GRAI is a zero, prefix and asset type, the check digit, then the serial with nothing
      // between: 0614141, 12345 and serial 400 give 00614141123452400.
      const std::string body = "0" + cp + ref;
      e.keys = {{"grai", body + CheckDigit(body) + e.serial}, {"serial", e.serial}};
      break;
    }
    case Scheme::Giai96:
    // A GIAI has no check digit, and its reference may hold letters.
    case Scheme::Giai202: e.keys = {{"giai", cp + ref}}; break;
    case Scheme::Gid96:
      e.keys = {{"manager", cp}, {"object_class", ref}, {"serial", e.serial}};
      break;
    case Scheme::Raw: break;
  }
}

bool DecodeLayout(std::span<const std::uint8_t> bytes, const layout::SchemeLayout& l, Epc* e,
                  std::string* why) {
  // The length comes first because ReadBits gives 0 past the end: a buffer cut short would
  // otherwise decode as if its missing bits were zeros.
  if (!LengthFits(bytes, l.totalBits, why)) return false;
  std::size_t at = 8;
  if (!l.partitions) {  // GID-96: manager 28 | object class 24 | serial 36
    // Each field starts where the one before ends: 8 + 28 = 36, 36 + 24 = 60, 60 + 36 = 96. Filter
    // and partition stay -1.
    e->companyPrefix = std::to_string(ReadBits(bytes, 8, 28));
    e->reference = std::to_string(ReadBits(bytes, 36, 24));
    e->serial = std::to_string(ReadBits(bytes, 60, 36));
    return true;
  }
  e->filter = static_cast<int>(ReadBits(bytes, 8, 3));
  e->partition = static_cast<int>(ReadBits(bytes, 11, 3));
  // Three bits can also say 7, which must not reach the table below as an index.
  if (e->partition > 6) {
    *why = "partition 7 is none of its partitions (0 to 6)";
    return false;
  }
  // The partition sets how prefix and reference share their bits: partition 5 means a 7-digit
  // prefix, which leaves 6 digits for an SGTIN item reference.
  const layout::PartitionRow& row = l.partitions[e->partition];
  // Past the header (8 bits), the filter (3) and the partition (3).
  at = 14;
  if (!ReadField(bytes, at, Field::Digits, row.prefixBits, row.prefixDigits, &e->companyPrefix,
                 "company prefix", why))
    return false;
  at += static_cast<std::size_t>(row.prefixBits);
  if (!ReadField(bytes, at, l.second, row.secondBits, row.secondDigits, &e->reference,
                 SecondFieldName(l.scheme), why))
    return false;
  at += static_cast<std::size_t>(row.secondBits);
  return ReadField(bytes, at, l.third, l.thirdBits, 0, &e->serial, ThirdFieldName(l.scheme), why);
}

// Escapes only here, for the URIs; the Epc keeps the plain texts, which the keys need.
std::string UriBody(const Epc& e, const layout::SchemeLayout& l) {
  std::string body = e.companyPrefix + "." + UriEscaped(e.reference);
  if (l.third != Field::None && l.third != Field::Zero) body += "." + UriEscaped(e.serial);
  return body;
}

}  // namespace

// The pointer leads into this Epc's keys and holds only while they live unchanged; null when the
// scheme has no such key.
const std::string* Epc::Key(std::string_view name) const {
  for (const auto& [k, v] : keys)
    if (k == name) return &v;
  return nullptr;
}

std::string RawUri(std::span<const std::uint8_t> bytes) {
  // The length is in bits: the bytes 30 74 give urn:epc:raw:16.x3074, and no bytes give
  // urn:epc:raw:0.x.
  std::string uri = "urn:epc:raw:" + std::to_string(bytes.size() * 8) + ".x";
  for (std::uint8_t b : bytes) {
    uri += kHexDigits[b >> 4];
    uri += kHexDigits[b & 15];
  }
  return uri;
}

Epc DecodeEpc(std::span<const std::uint8_t> bytes) {
  Epc e;
  if (!bytes.empty()) {
    if (const auto* l = layout::ByHeader(bytes[0])) {
      // Decoded into a second Epc, so that fields read before a failure do not show up in the raw
      // result.
      Epc d;
      std::string why;
      if (DecodeLayout(bytes, *l, &d, &why)) {
        d.scheme = l->scheme;
        d.name = std::string(l->tagName);
        const std::string body = UriBody(d, *l);
        d.uri = "urn:epc:id:" + std::string(l->idName) + ":" + body;
        // A filter of -1 (GID-96) leaves out the filter and its dot.
        d.tagUri = "urn:epc:tag:" + d.name + ":" +
                   (d.filter >= 0 ? std::to_string(d.filter) + "." : std::string()) + body;
        AddKeys(d);
        return d;
      }
      e.whyRaw = "not a valid " + std::string(l->tagName) + ": " + why;
    } else if (const auto other = layout::OtherHeaderName(bytes[0]); !other.empty()) {
      // The scheme stays Raw and whyRaw empty: only the name tells this from unknown bytes.
      e.name = std::string(other);
    }
  }
  e.uri = e.tagUri = RawUri(bytes);
  return e;
}

std::string Describe(const Epc& epc) {
  if (!epc.decoded()) return epc.name == "raw" ? epc.uri : epc.name + " " + epc.uri;
  std::string keys;
  for (const auto& [name, value] : epc.keys) {
    // An SGLN extension of "0" stands for none and is not shown. GID-96 is left out as its numbers
    // are no GS1 key and already stand in the URI.
    if (value.empty() || (name == "extension" && value == "0") || epc.scheme == Scheme::Gid96)
      continue;
    std::string label = name;  // the GS1 key in capitals, its companions as they are
    // This shift suits only the letters a to z, so a key name with another character, such as
    // object_class, must not get here.
    if (name != "serial" && name != "extension")
      for (char& c : label) c = static_cast<char>(c - 'a' + 'A');
    keys += (keys.empty() ? "" : ", ") + label + " " + value;
  }
  return keys.empty() ? epc.uri : epc.uri + " (" + keys + ")";
}

std::string_view SchemeName(Scheme scheme) {
  const auto* l = layout::ByScheme(scheme);
  return l ? l->tagName : std::string_view("raw");
}

bool SchemeFromName(std::string_view name, Scheme* scheme) {
  // Tries each header value in the range and skips those without a layout. "raw" is not found this
  // way, and *scheme is then left as it was.
  for (int h = 0x30; h <= 0x39; ++h) {
    const auto* l = layout::ByHeader(static_cast<std::uint8_t>(h));
    if (l && l->tagName == name) {
      *scheme = l->scheme;
      return true;
    }
  }
  return false;
}

}  // namespace gs1
