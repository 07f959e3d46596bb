// SPDX-License-Identifier: Apache-2.0
#pragma once
// The encoding batch: numbered EPCs written to one tag after another, the
// numbers from a hexadecimal template or from a GS1 key and serial.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/context.h"

namespace cli {

struct EpcNumbering {
  // The EPC for a number, or empty with the reason in *why.
  std::function<std::vector<std::uint8_t>(std::uint64_t, std::string*)> epc;
  // Whether a tag's EPC is already of this batch's form (any number).
  std::function<bool(const std::vector<std::uint8_t>&)> matches;
  std::uint64_t maxNumber = 0;
  // A word after each written EPC (its GS1 identity); none when null.
  std::function<std::string(const std::vector<std::uint8_t>&)> describe;
};

struct EncodePlan {
  EpcNumbering pattern;
  std::uint64_t from = 0;
  long long count = 0;  // 0: until stopped
  bool verify = false;
  int intervalMs = 200;
};

int RunEncodeBatch(Context& c, const EncodePlan& plan);

// encode's options as given (declared in cli/commands_encode.cpp).
struct EncodeOptions {
  std::optional<std::string> from;  // as written: a serial's leading zeros keep its width
  std::optional<std::string> pattern;
  std::optional<std::string> sgtin, sscc, grai, giai;  // the GS1 key
  std::optional<int> prefixDigits, filter;
  std::optional<std::string> scheme;
  long long count = 0;  // 0: until stopped
  int intervalMs = 200;
  bool verify = false;
};

// encode with --sgtin, --sscc, --grai or --giai (cli/commands_gs1.cpp).
bool IsGs1Encode(const EncodeOptions& options);
struct Gs1Numbering {
  EpcNumbering numbering;
  std::uint64_t from = 0;
};
std::variant<Gs1Numbering, std::string> PrepareGs1Numbering(const EncodeOptions& options);
// The names --scheme takes: the schemes a GS1 key is encoded in.
std::vector<std::string> EncodingSchemeNames();

}  // namespace cli
