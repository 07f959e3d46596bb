// SPDX-License-Identifier: Apache-2.0
#include "gs1/epc_encode.h"

#include "gs1/bit_field.h"
#include "gs1/epc_layout.h"
#include "gs1/gs1_digits.h"

namespace gs1 {

namespace {

using layout::Field;

// A refusal has no bytes and a reason; a success has bytes and an empty reason.
Encoded Refuse(std::string why) { return Encoded{{}, std::move(why)}; }

// The scheme that holds longer or alphanumeric values, for the refusal.
std::string_view WiderScheme(Scheme s) {
  switch (s) {
    case Scheme::Sgtin96: return "sgtin-198";
    case Scheme::Sgln96: return "sgln-195";
    case Scheme::Grai96: return "grai-170";
    case Scheme::Giai96: return "giai-202";
    default: return {};
  }
}

// A decimal number without leading zeros below 2^bits.
bool ParseInteger(std::string_view s, int bits, std::uint64_t* value) {
  // Leading zeros are refused because the number alone is stored: "007" would read back as "7".
  // Twenty digits is the length of the largest 64-bit number.
  if (s.empty() || s.size() > 20 || !AllDigits(s) || (s.size() > 1 && s[0] == '0')) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    // Tested before the step, so that v * 10 + 9 still fits in 64 bits.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // A shift by 64 would be undefined, hence the first test. With 38 bits, 274877906943 passes and
  // 274877906944 does not.
  if (bits < 64 && v >> bits) return false;
  *value = v;
  return true;
}

// Puts one field; an empty string on success, else what is wrong with it.
std::string PutField(BitWriter& w, Scheme scheme, std::string_view what, std::string_view value,
                     Field kind, int bits, int digits) {
  const std::string name(SchemeName(scheme));
  const std::string quoted = "'" + std::string(value) + "'";
  switch (kind) {
    case Field::None: return value.empty() ? "" : name + " has no " + std::string(what);
    case Field::Zero:
      // The filler bits are put even when the value is refused; Encode then drops the whole
      // writer.
      w.Put(0, bits);
      return value.empty() ? "" : name + " has no " + std::string(what);
    case Field::Digits: {
      // The length must match exactly, as the decoder pads to it: "614141" and "0614141" are
      // different prefixes but the same number. With digits 0 only an empty value passes, and the
      // bits are put as zero.
      if (value.size() != static_cast<std::size_t>(digits) || !AllDigits(value))
        return std::string(what) + " " + quoted + " must be " + std::to_string(digits) +
               " digits here";
      std::uint64_t v = 0;
      for (char c : value) v = v * 10 + static_cast<std::uint64_t>(c - '0');
      w.Put(v, bits);
      return "";
    }
    case Field::Integer: {
      std::uint64_t v = 0;
      if (!ParseInteger(value, bits, &v)) {
        std::string why = std::string(what) + " " + quoted + " does not fit " + name +
                          " (digits without a leading zero, at most " +
                          std::to_string((std::uint64_t{1} << bits) - 1) + ")";
        const auto wider = WiderScheme(scheme);
        if (!wider.empty()) why += "; " + std::string(wider) + " holds it";
        return why;
      }
      w.Put(v, bits);
      return "";
    }
    case Field::String: {
      const std::size_t most = static_cast<std::size_t>(bits / 7);
      // 140 bits hold at most 20 characters. An empty value is refused.
      if (value.empty() || value.size() > most)
        return std::string(what) + " " + quoted + " must be 1 to " + std::to_string(most) +
               " characters in " + name;
      for (char c : value)
        if (!IsEncodableCharacter(c))
          return std::string(what) + " " + quoted + " has a character GS1 does not allow ('" +
                 std::string(1, c) + "')";
      for (char c : value) w.Put(static_cast<std::uint8_t>(c), 7);
      // Zeros fill the rest of the field and mark the end for the decoder. "6789" in 140 bits
      // leaves 112 of them, a count over 64 that BitWriter::Put allows for.
      w.Put(0, bits - static_cast<int>(value.size()) * 7);
      return "";
    }
  }
  return "unknown field";
}

std::string_view SecondName(Scheme s) {
  switch (s) {
    case Scheme::Sgtin96:
    case Scheme::Sgtin198: return "item reference";
    case Scheme::Sscc96: return "serial reference";
    case Scheme::Sgln96:
    case Scheme::Sgln195: return "location reference";
    case Scheme::Grai96:
    case Scheme::Grai170: return "asset type";
    case Scheme::Giai96:
    case Scheme::Giai202: return "asset reference";
    default: return "object class";
  }
}

std::string_view ThirdName(Scheme s) {
  return s == Scheme::Sgln96 || s == Scheme::Sgln195 ? "extension" : "serial";
}

// The GS1 key's digits checked: length and check digit.
std::string CheckKey(std::string_view what, std::string_view key, std::size_t length) {
  // Also guards the substr and back below, which need a key that is not empty.
  if (key.size() != length || !AllDigits(key))
    return std::string(what) + " '" + std::string(key) + "' must be " + std::to_string(length) +
           " digits";
  // The check digit is worked out from all digits but the last: 8061414112345 gives 8, so the GTIN
  // 80614141123458 passes.
  const char check = CheckDigit(key.substr(0, length - 1));
  if (key.back() != check)
    return std::string(what) + " '" + std::string(key) + "' has check digit " + key.back() +
           ", expected " + check;
  return "";
}

}  // namespace

Encoded Encode(const EpcFields& f) {
  const auto* l = layout::ByScheme(f.scheme);
  if (!l) return Refuse("no scheme to encode");
  BitWriter w;
  // The writer only appends, so the fields must be put in the order DecodeLayout reads them:
  // header, filter, partition, prefix, reference, serial.
  w.Put(l->header, 8);
  std::string why;
  if (!l->partitions) {  // GID-96
    // The chain stops at the first field that fails, and why keeps that field's reason. GID-96 has
    // no filter, so f.filter is not looked at.
    if (!(why = PutField(w, f.scheme, "general manager number", f.companyPrefix, Field::Integer, 28,
                         0))
             .empty() ||
        !(why = PutField(w, f.scheme, "object class", f.reference, Field::Integer, 24, 0))
             .empty() ||
        !(why = PutField(w, f.scheme, "serial", f.serial, Field::Integer, 36, 0)).empty())
      return Refuse(why);
    return Encoded{w.Words(), {}};
  }
  if (f.filter < 0 || f.filter > 7)
    return Refuse("filter value " + std::to_string(f.filter) + " must be 0 to 7");
  const int cpDigits = static_cast<int>(f.companyPrefix.size());
  if (cpDigits < 6 || cpDigits > 12 || !AllDigits(f.companyPrefix))
    return Refuse("company prefix '" + f.companyPrefix + "' must be 6 to 12 digits");
  // A 12-digit prefix is partition 0 and a 6-digit one partition 6, so the test above also keeps
  // the table index in range. 0614141 has 7 digits and gives 5.
  const int partition = 12 - cpDigits;
  const auto& row = l->partitions[partition];
  w.Put(static_cast<std::uint64_t>(f.filter), 3);
  w.Put(static_cast<std::uint64_t>(partition), 3);
  // The result is not needed: the prefix is known to be all digits, and the row was chosen by its
  // length.
  PutField(w, f.scheme, "company prefix", f.companyPrefix, Field::Digits, row.prefixBits,
           row.prefixDigits);
  if (!(why = PutField(w, f.scheme, SecondName(f.scheme), f.reference, l->second, row.secondBits,
                       row.secondDigits))
           .empty() ||
      !(why = PutField(w, f.scheme, ThirdName(f.scheme), f.serial, l->third, l->thirdBits, 0))
           .empty())
    return Refuse(why);
  // Words rounds up to whole 16-bit words: 198 bits fill 25 bytes and come out as 26.
  return Encoded{w.Words(), {}};
}

// Splits the key into prefix and reference and leaves the rest to Encode. The caller must give the
// prefix length, since the digits do not show where it ends. The check digit is tested but not
// stored; decoding works it out again.
Encoded EncodeKey(Scheme scheme, std::string_view key, int prefixDigits, int filter,
                  std::string_view serial) {
  if (prefixDigits < 6 || prefixDigits > 12)
    return Refuse("the company prefix length must be 6 to 12 digits, got " +
                  std::to_string(prefixDigits));
  const auto n = static_cast<std::size_t>(prefixDigits);
  EpcFields f{scheme, filter, {}, {}, std::string(serial)};
  std::string why;
  switch (scheme) {
    case Scheme::Sgtin96:
    case Scheme::Sgtin198:
    case Scheme::Sscc96: {
      const bool sscc = scheme == Scheme::Sscc96;
      const std::size_t length = sscc ? 18 : 14;
      if (!(why = CheckKey(sscc ? "SSCC" : "GTIN", key, length)).empty()) return Refuse(why);
      // The leading digit (indicator or extension) joins the reference.
      f.companyPrefix = std::string(key.substr(1, n));
      // Undoes what AddKeys does: 80614141123458 with a 7-digit prefix gives 0614141, then 8 and
      // the five digits 12345, leaving out the check digit.
      f.reference = std::string(key.substr(0, 1)) + std::string(key.substr(1 + n, length - 2 - n));
      break;
    }
    case Scheme::Sgln96:
    case Scheme::Sgln195:
      if (!(why = CheckKey("GLN", key, 13)).empty()) return Refuse(why);
      f.companyPrefix = std::string(key.substr(0, n));
      f.reference = std::string(key.substr(n, 12 - n));
      // Encode refuses an empty extension; "0" is the value for none, which Describe does not
      // show.
      if (f.serial.empty()) f.serial = "0";
      break;
    case Scheme::Grai96:
    case Scheme::Grai170: {
      // Accepts 13 digits, or 14 with the leading zero. The serial comes in its own argument: a
      // key with the serial already attached fails the length check.
      std::string digits = key.size() == 13 ? "0" + std::string(key) : std::string(key);
      if (digits[0] != '0') return Refuse("GRAI '" + std::string(key) + "' must start with 0");
      if (!(why = CheckKey("GRAI", digits, 14)).empty()) return Refuse(why);
      f.companyPrefix = digits.substr(1, n);
      f.reference = digits.substr(1 + n, 12 - n);
      break;
    }
    case Scheme::Giai96:
    case Scheme::Giai202:
      // The size is tested first, as substr would otherwise give fewer than n digits. What follows
      // the prefix is left for Encode to check.
      if (key.size() < n || !AllDigits(key.substr(0, n)))
        return Refuse("GIAI '" + std::string(key) + "' must start with the " + std::to_string(n) +
                      "-digit company prefix");
      f.companyPrefix = std::string(key.substr(0, n));
      // A GIAI has one reference after the prefix, so a separate serial is joined to it, then
      // cleared so that it is not put a second time as a field of its own.
      f.reference = std::string(key.substr(n)) + f.serial;
      f.serial.clear();
      break;
    case Scheme::Gid96:
    case Scheme::Raw: return Refuse("no GS1 key for " + std::string(SchemeName(scheme)));
  }
  return Encode(f);
}

}  // namespace gs1
