// SPDX-License-Identifier: Apache-2.0
#include "cli/json.h"

#include <iterator>
#include <set>
#include <vector>

namespace cli::json {

namespace {

// Open's error message spells this number out, so the two must change together.
constexpr int kMaxDepth = 64;

// Reads the text one character at a time and counts them, so that a fault
// found by the builder below (which the parser does not place) has a place.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  // A null count switches the counting off, as for the end iterator, which is only compared
  // against.
  CountingIterator(const char* p, std::size_t* count) : p_(p), count_(count) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    if (count_) ++*count_;
    return *this;
  }
  // The copy shares the counter with the original, but only the original advances, so each
  // character is counted once.
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

 private:
  const char* p_ = nullptr;
  std::size_t* count_ = nullptr;
};

// Builds the value from the parser's events, refusing what nlohmann-json
// would let through: a repeated member name and deep nesting.
class StrictBuilder {
 public:
  // The pointer is read at the moment of a fault, so it gives the number of characters consumed by
  // then. The counter must outlive the builder.
  explicit StrictBuilder(const std::size_t* consumed) : consumed_(consumed) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool b) { return Put(b); }
  bool number_integer(Value::number_integer_t n) { return Put(n); }
  bool number_unsigned(Value::number_unsigned_t n) { return Put(n); }
  bool number_float(Value::number_float_t x, const Value::string_t&) { return Put(x); }
  bool string(Value::string_t& s) { return Put(std::move(s)); }
  bool binary(Value::binary_t&) { return Fail(*consumed_, "binary values are not JSON"); }
  bool start_object(std::size_t) {
    // Each open object has its own set of names, so the same name may occur again in a nested or
    // neighbouring object.
    names_.emplace_back();
    return Open(Value::object());
  }
  bool key(Value::string_t& name) {
    if (!names_.back().insert(name).second)
      return Fail(*consumed_, "duplicate member \"" + name + "\"");
    // Kept until the member's value arrives. A nested object may overwrite it, since its own slot
    // in the parent has been taken by then.
    key_ = std::move(name);
    return true;
  }
  bool end_object() {
    names_.pop_back();
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return Open(Value::array()); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: why"
    std::string why = e.what();
    const auto colon = why.find(": ", why.find("column"));
    if (colon != std::string::npos) why.erase(0, colon + 2);
    return Fail(position, why);
  }

  Value& root() { return root_; }
  const ParseError& error() const { return error_; }
  bool failed() const { return !error_.message.empty(); }
  // Turns the byte offset into line and column and puts them in front of the message, so it must
  // run once, after the parse has failed.
  void Place(std::string_view text) {
    // Line and column of the last character read.
    const std::size_t end = std::min(error_.offset, text.size());
    error_.line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i + 1 < end; ++i)
      if (text[i] == '\n') ++error_.line, lineStart = i + 1;
    error_.column = static_cast<int>(end - lineStart);
    // An empty text has no last character and would give column 0.
    if (error_.column < 1) error_.column = 1;
    error_.message = "line " + std::to_string(error_.line) + ", column " +
                     std::to_string(error_.column) + ": " + error_.message;
  }

 private:
  template <typename T>
  bool Put(T&& v) {
    Slot() = Value(std::forward<T>(v));
    return true;
  }
  // Finds where the next value goes: the root when no container is open, a new element at the end
  // of an array, or the member named by the last key.
  Value& Slot() {
    if (open_.empty()) return root_;
    Value& container = *open_.back();
    if (container.is_array()) {
      container.push_back(nullptr);
      return container.back();
    }
    return container[key_];
  }
  bool Open(Value empty) {
    // Checked before Slot() so that a refused container leaves no empty element behind; the 65th
    // open level is the first to fail.
    if (open_.size() >= kMaxDepth) return Fail(*consumed_, "nested deeper than 64 levels");
    Value& slot = Slot();
    slot = std::move(empty);
    // The pointer stays valid because a parent gets no new element, and so cannot reallocate,
    // until this container has been closed and popped.
    open_.push_back(&slot);
    return true;
  }
  bool Fail(std::size_t offset, std::string message) {
    // Keeps the first fault only. An empty message means no fault, so callers must pass some text;
    // the false returned stops the parser.
    if (!failed()) {
      error_.offset = offset;
      error_.message = std::move(message);
    }
    return false;
  }

  const std::size_t* consumed_;
  Value root_;
  std::vector<Value*> open_;  // the containers being filled, innermost last
  std::vector<std::set<std::string>> names_;
  std::string key_;
  ParseError error_;
};

// Appends v to out; level is the depth of v and sets the indentation of its members, four blanks
// for members at level 2 with indent 2.
void EmitValue(std::string& out, const Value& v, int indent, int level) {
  auto newline = [&](int lvl) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * lvl), ' ');
  };
  if (v.is_array()) {
    // Arrays of plain values stay on one line.
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += indent > 0 ? ", " : ",";
      first = false;
      // Objects inside an array still break over lines when indent is set; only the array's own
      // items are kept together.
      EmitValue(out, item, indent, level + 1);
    }
    out += ']';
  } else if (v.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [name, member] : v.items()) {
      if (!first) out += ',';
      first = false;
      newline(level + 1);
      out += Value(name).dump();
      out += indent > 0 ? ": " : ":";
      EmitValue(out, member, indent, level + 1);
    }
    // An empty object stays "{}" instead of having its brace on a new line.
    if (!v.empty()) newline(level);
    out += '}';
  } else {
    // Invalid UTF-8 is replaced, where the library's default would throw.
    out += v.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
}

}  // namespace

std::optional<Value> Parse(std::string_view text, ParseError* error) {
  std::size_t consumed = 0;
  StrictBuilder builder(&consumed);
  const CountingIterator first(text.data(), &consumed), last(text.data() + text.size(), nullptr);
  const bool ok = Value::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  // The value is moved out of the builder, so root() must not be used afterwards.
  if (ok && !builder.failed()) return std::move(builder.root());
  builder.Place(text);
  if (error) *error = builder.error();
  return std::nullopt;
}

// Plain ASCII is copied directly. The first character that needs more drops the partial copy and
// hands the whole text to the library.
std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      out += ch;
    } else {
      // Anything else as nlohmann-json escapes it (and invalid UTF-8 replaced).
      return Value(std::string(text)).dump(-1, ' ', false, Value::error_handler_t::replace);
    }
  }
  out += '"';
  return out;
}

std::string Emit(const Value& value, int indent) {
  std::string out;
  EmitValue(out, value, indent, 0);
  return out;
}

}  // namespace cli::json
