#include "cli/json.h"

#include <cstdio>
#include <unordered_set>

namespace cli::json {

Value Value::Bool(bool b) {
  Value v;
  v.kind = Kind::Bool;
  v.boolean = b;
  return v;
}
Value Value::Number(std::string digits) {
  Value v;
  v.kind = Kind::Number;
  v.text = std::move(digits);
  return v;
}
Value Value::Number(long long n) { return Number(std::to_string(n)); }
Value Value::String(std::string s) {
  Value v;
  v.kind = Kind::String;
  v.text = std::move(s);
  return v;
}
Value Value::Array(std::vector<Value> items) {
  Value v;
  v.kind = Kind::Array;
  v.items = std::move(items);
  return v;
}
Value Value::Object() {
  Value v;
  v.kind = Kind::Object;
  return v;
}

Value& Value::Add(std::string name, Value value) {
  members.emplace_back(std::move(name), std::move(value));
  return *this;
}

const Value* Value::Find(std::string_view name) const {
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

namespace {

constexpr int kMaxDepth = 64;

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::optional<Value> Document(ParseError* error) {
    std::optional<Value> v = ParseValue(0);
    if (v) {
      SkipSpace();
      if (pos_ != s_.size()) v = Fail("unexpected text after the value");
    }
    if (!v && error) *error = error_;
    return v;
  }

 private:
  std::nullopt_t Fail(std::string message) {
    if (error_.message.empty()) {
      error_.offset = pos_;
      error_.message = std::move(message) + " at offset " + std::to_string(pos_);
    }
    return std::nullopt;
  }

  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool TakeWord(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<Value> ParseValue(int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    SkipSpace();
    if (pos_ >= s_.size()) return Fail("unexpected end");
    const char c = s_[pos_];
    if (c == '{') return ParseObject(depth);
    if (c == '[') return ParseArray(depth);
    if (c == '"') {
      std::optional<std::string> str = ParseString();
      if (!str) return std::nullopt;
      return Value::String(std::move(*str));
    }
    if (TakeWord("true")) return Value::Bool(true);
    if (TakeWord("false")) return Value::Bool(false);
    if (TakeWord("null")) return Value::Null();
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber();
    return Fail("unexpected character");
  }

  std::optional<Value> ParseObject(int depth) {
    ++pos_;  // '{'
    Value object = Value::Object();
    std::unordered_set<std::string> names;  // the duplicate check, linear in the members
    SkipSpace();
    if (Take('}')) return object;
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a member name");
      std::optional<std::string> name = ParseString();
      if (!name) return std::nullopt;
      if (!names.insert(*name).second) return Fail("duplicate member \"" + *name + "\"");
      SkipSpace();
      if (!Take(':')) return Fail("expected ':'");
      std::optional<Value> value = ParseValue(depth + 1);
      if (!value) return std::nullopt;
      object.Add(std::move(*name), std::move(*value));
      SkipSpace();
      if (Take('}')) return object;
      if (!Take(',')) return Fail("expected ',' or '}'");
    }
  }

  std::optional<Value> ParseArray(int depth) {
    ++pos_;  // '['
    Value array = Value::Array();
    SkipSpace();
    if (Take(']')) return array;
    for (;;) {
      std::optional<Value> value = ParseValue(depth + 1);
      if (!value) return std::nullopt;
      array.items.push_back(std::move(*value));
      SkipSpace();
      if (Take(']')) return array;
      if (!Take(',')) return Fail("expected ',' or ']'");
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::optional<unsigned> ParseHex4() {
    if (pos_ + 4 > s_.size()) return Fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(s_[pos_ + i]);
      if (d < 0) return Fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    pos_ += 4;
    return v;
  }

  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::optional<std::string> ParseString() {
    ++pos_;  // '"'
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated string");
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return Fail("unterminated string");
      switch (s_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<unsigned> cp = ParseHex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00) {  // a surrogate pair
            if (!TakeWord("\\u")) return Fail("lone surrogate");
            std::optional<unsigned> low = ParseHex4();
            if (!low) return std::nullopt;
            if (*low < 0xDC00 || *low >= 0xE000) return Fail("lone surrogate");
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*cp >= 0xDC00 && *cp < 0xE000) {
            return Fail("lone surrogate");
          }
          AppendUtf8(out, *cp);
          break;
        }
        default: return Fail("bad escape");
      }
    }
  }

  std::optional<Value> ParseNumber() {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    Take('-');
    if (Take('0')) {
      if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
        return Fail("leading zero in a number");
    } else if (digits() == 0) {
      return Fail("expected a digit");
    }
    if (Take('.') && digits() == 0) return Fail("expected a digit after '.'");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (digits() == 0) return Fail("expected an exponent");
    }
    return Value::Number(std::string(s_.substr(start, pos_ - start)));
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  ParseError error_;
};

void EmitString(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void EmitValue(std::string& out, const Value& v, int indent, int level) {
  auto newline = [&](int lvl) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * lvl), ' ');
  };
  switch (v.kind) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case Value::Kind::Number: out += v.text; break;
    case Value::Kind::String: EmitString(out, v.text); break;
    case Value::Kind::Array:
      // Arrays of plain values stay on one line.
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += indent > 0 ? ", " : ",";
        EmitValue(out, v.items[i], indent, level + 1);
      }
      out += ']';
      break;
    case Value::Kind::Object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += ',';
        newline(level + 1);
        EmitString(out, v.members[i].first);
        out += indent > 0 ? ": " : ":";
        EmitValue(out, v.members[i].second, indent, level + 1);
      }
      if (!v.members.empty()) newline(level);
      out += '}';
      break;
  }
}

}  // namespace

std::optional<Value> Parse(std::string_view text, ParseError* error) {
  return Parser(text).Document(error);
}

std::string Emit(const Value& value, int indent) {
  std::string out;
  EmitValue(out, value, indent, 0);
  return out;
}

}  // namespace cli::json
