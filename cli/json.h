// SPDX-License-Identifier: Apache-2.0
#pragma once
// JSON for uhfctl on nlohmann-json: a strict reader (RFC 8259, and no
// repeated member names, nothing after the value, at most 64 levels) and
// an emitter that keeps the order of object members and writes arrays on
// one line.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace cli::json {

using Value = nlohmann::ordered_json;

struct ParseError {
  std::size_t offset = 0;  // bytes read when the fault was seen
  int line = 0, column = 0;
  std::string message;  // "line 2, column 5: duplicate member \"power\""
};

// The whole text must be one value (surrounding white space allowed).
std::optional<Value> Parse(std::string_view text, ParseError* error = nullptr);

// A string as a JSON string literal, quotes and escapes included.
std::string Quoted(std::string_view text);

// Compact when indent is 0, else pretty-printed with that many blanks.
std::string Emit(const Value& value, int indent = 0);

}  // namespace cli::json
