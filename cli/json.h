#pragma once
// A small JSON value with a strict parser (RFC 8259: no comments, no
// trailing commas, no duplicate keys, nothing after the value) and an
// emitter that keeps the order of object members.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli::json {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a Number's text as written, or a String's contents
  std::vector<Value> items;                            // Array
  std::vector<std::pair<std::string, Value>> members;  // Object, in order

  static Value Null() { return {}; }
  static Value Bool(bool b);
  static Value Number(std::string digits);  // must already be a JSON number
  static Value Number(long long n);
  static Value String(std::string s);
  static Value Array(std::vector<Value> items = {});
  static Value Object();

  // Object: appends a member (the caller keeps names unique).
  Value& Add(std::string name, Value value);
  // Object: the member of that name, or null.
  const Value* Find(std::string_view name) const;
};

struct ParseError {
  std::size_t offset = 0;
  std::string message;  // "expected ':' at offset 12"
};

// The whole text must be one value (surrounding white space allowed).
// Nesting deeper than 64 levels is refused.
std::optional<Value> Parse(std::string_view text, ParseError* error = nullptr);

// Compact when indent is 0, else pretty-printed with that many blanks.
std::string Emit(const Value& value, int indent = 0);

}  // namespace cli::json
