// SPDX-License-Identifier: Apache-2.0
#pragma once
// What an EPC says, per GS1's EPC Tag Data Standard binary encodings. Any
// bytes decode: what is no valid GS1 encoding comes back in its raw form
// (urn:epc:raw:96.x3074...), never as an error.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gs1 {

enum class Scheme {
  Raw,  // not a valid encoding of a decoded scheme
  Sgtin96,
  Sgtin198,
  Sscc96,
  Sgln96,
  Sgln195,
  Grai96,
  Grai170,
  Giai96,
  Giai202,
  Gid96,
};

struct Epc {
  Scheme scheme = Scheme::Raw;
  // "sgtin-96", ...; "raw", or for a GS1 header not decoded here its name
  // ("gdti-96") with the raw URIs.
  std::string name = "raw";
  int filter = -1;     // -1: none (raw, GID-96)
  int partition = -1;  // -1: none
  // As the URI writes them, unescaped: company prefix (GID: general manager
  // number), item/serial/location reference, asset type or asset reference
  // (GID: object class), then serial or extension ("" where none).
  std::string companyPrefix, reference, serial;
  std::string uri;     // pure identity, urn:epc:id:sgtin:0614141.812345.6789, or raw
  std::string tagUri;  // urn:epc:tag:sgtin-96:3.0614141.812345.6789, or raw
  // The GS1 key and its companions: ("gtin", "80614141123458"), ("serial", "6789").
  std::vector<std::pair<std::string, std::string>> keys;
  // Why bytes under a decoded scheme's header came back raw: "not a valid
  // sscc-96: the serial reference 1234567890 has more than 9 digits"; ""
  // otherwise.
  std::string whyRaw;

  bool decoded() const { return scheme != Scheme::Raw; }
  const std::string* Key(std::string_view name) const;
};

Epc DecodeEpc(std::span<const std::uint8_t> bytes);

// urn:epc:raw:LENGTH.xHEX for any bytes.
std::string RawUri(std::span<const std::uint8_t> bytes);

// One line for a view: the pure identity URI and the key, e.g.
// "urn:epc:id:sgtin:0614141.812345.6789 (GTIN 80614141123458, serial 6789)";
// the raw URI, after the scheme's name for a GS1 header not decoded here.
std::string Describe(const Epc& epc);

// The scheme's name as the tag URI writes it ("sgtin-96"), and back.
std::string_view SchemeName(Scheme scheme);
bool SchemeFromName(std::string_view name, Scheme* scheme);

}  // namespace gs1
