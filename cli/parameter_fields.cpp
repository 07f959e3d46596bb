/*
 * Translates between the bytes of a parameter block and the names and values used in text and
 * JSON. One static table gives each parameter its kind, position and length, and the code that
 * sets or shows a value switches on that kind. JSON input is first turned into the text form, so
 * both inputs pass the same checks, and JSON output is likewise built from the text output. A
 * ParameterPatch collects accepted bytes together with the fields they belong to; ApplyTo then
 * lays just those bytes over a block and leaves the others as they were.
 */
#include "cli/parameter_fields.h"

#include <array>
#include <variant>

#include "cli/hex.h"
#include "reader/channel_table.h"
#include "wire/frame.h"

namespace cli {

namespace {

// Counting in half MHz keeps the arithmetic in integers: 1721 / 2 is 860.5.
constexpr int kBaseHalfMHz = 1721;  // channel index 0 = 860.5 MHz

// Index 110 gives 1721 + 110 = 1831 halves, shown as "915.5"; an even number of halves is shown
// without a fraction.
std::string ChannelMHz(int index) {
  const int half = kBaseHalfMHz + index;
  return std::to_string(half / 2) + (half % 2 ? ".5" : "");
}

// "915.5", "915.50", "861", "861.0" to a channel index; null otherwise.
std::optional<int> ParseChannel(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // A point with nothing after it, as in "915.", is refused.
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  const auto mhz = ParseInteger(whole, 0, 10000);
  // ParseInteger also takes hexadecimal after 0x, which is no way to write a frequency, so
  // anything but digits is refused here.
  if (!mhz || whole.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int half = static_cast<int>(*mhz) * 2;
  // Only a leading 5 adds a half step, and what remains must be zeros: "915.50" passes, while
  // "915.25" and "915.05" are refused.
  if (!fraction.empty() && fraction[0] == '5') {
    ++half;
    fraction.remove_prefix(1);
  }
  if (fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  // For "915.5" this is 915 * 2 + 1 - 1721 = 110. A frequency outside the channel range falls
  // below 0 or reaches kChannelCount.
  const int index = half - kBaseHalfMHz;
  if (index < 0 || index >= kChannelCount) return std::nullopt;
  return index;
}

// A channel byte as text: its frequency, or "byte:N" for a byte that names
// no channel (a reader can hold one), so that "params set" takes it back.
constexpr std::string_view kRawBytePrefix = "byte:";

bool IsChannelByte(std::uint8_t byte) { return byte < kChannelCount; }

std::string ChannelText(std::uint8_t byte) {
  return IsChannelByte(byte) ? ChannelMHz(byte)
                             : std::string(kRawBytePrefix) + std::to_string(byte);
}

// A channel in MHz, or a raw byte as ChannelText writes it.
std::optional<int> ParseChannelText(std::string_view text) {
  // rfind from position 0 tests whether the text starts with the prefix; without it the text must
  // be a frequency.
  if (text.rfind(kRawBytePrefix, 0) != 0) return ParseChannel(text);
  text.remove_prefix(kRawBytePrefix.size());
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // Any byte is accepted, even one that names a channel, so "byte:110" sets the same byte as
  // "915.5".
  const auto byte = ParseInteger(text, 0, 255);
  return byte ? std::optional<int>(static_cast<int>(*byte)) : std::nullopt;
}

// Each row holds name, kind, first byte, byte count, named choices, minimum, maximum, offset and
// the text for error messages. The row order is the output order. Minimum, maximum and offset
// matter to Number fields only. Patches keep and compare pointers into this table, so it must stay
// static and unchanged. Bytes 21 to 23 belong to no row and cannot be set by name.
const std::vector<ParameterField>& Table() {
  static const std::vector<ParameterField> fields = {
      {"power", FieldKind::Number, 0, 1, {}, 0, 30, 0, "0 to 30"},
      {"frequency_mode",
       FieldKind::Choice,
       1,
       1,
       {{"fixed", 0}, {"hopping", 1}},
       0,
       255,
       0,
       "fixed, hopping"},
      {"fixed_channel_mhz",
       FieldKind::Channel,
       2,
       1,
       {},
       0,
       255,
       0,
       "860.5 to 960 in steps of 0.5"},
      {"hop_channels_mhz",
       FieldKind::Channels,
       3,
       6,
       {},
       0,
       255,
       0,
       "six channels, e.g. 902.5,907,..."},
      {"work_mode",
       FieldKind::Choice,
       9,
       1,
       {{"command", 1}, {"timing", 2}, {"trigger", 3}},
       0,
       255,
       0,
       "command, timing, trigger"},
      {"read_interval_ms", FieldKind::Number, 10, 1, {}, 0, 255, 0, "0 to 255"},
      {"trigger",
       FieldKind::Choice,
       11,
       1,
       {{"close", 0}, {"low-level", 2}},
       0,
       255,
       0,
       "close, low-level"},
      {"output",
       FieldKind::Choice,
       12,
       1,
       {{"rs232", 1},
        {"rs485", 2},
        {"tcpip", 3},
        {"canbus", 4},
        {"syris", 5},
        {"wiegand26", 6},
        {"wiegand34", 7}},
       0,
       255,
       0,
       "rs232, rs485, tcpip, canbus, syris, wiegand26, wiegand34"},
      {"wiegand_start_byte", FieldKind::Number, 13, 1, {}, 1, 256, 1, "1 to 256"},
      {"wiegand_interval_10ms", FieldKind::Number, 14, 1, {}, 0, 255, 0, "0 to 255 (x10 ms)"},
      {"wiegand_pulse_width_10us", FieldKind::Number, 15, 1, {}, 0, 255, 0, "0 to 255 (x10 us)"},
      {"wiegand_pulse_period_100us", FieldKind::Number, 16, 1, {}, 0, 255, 0, "0 to 255 (x100 us)"},
      {"antennas",
       FieldKind::Antennas,
       17,
       1,
       {},
       0,
       255,
       0,
       "antenna numbers 1 to 4, e.g. 1,3, or none"},
      {"reader_type",
       FieldKind::Choice,
       18,
       1,
       {{"6b", 0x01}, {"epc-single", 0x10}, {"epc-multi", 0x20}, {"6b-6c", 0x11}},
       0,
       255,
       0,
       "6b, epc-single, epc-multi, 6b-6c"},
      {"anti_collision_s", FieldKind::Number, 19, 1, {}, 0, 255, 0, "0 to 255"},
      {"buzzer", FieldKind::Switch, 20, 1, {}, 0, 255, 0, "on, off"},
      {"encryption", FieldKind::Switch, 24, 1, {}, 0, 255, 0, "on, off"},
      {"password", FieldKind::Password, 25, 2, {}, 0, 65535, 0, "0 to 65535"},
  };
  return fields;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// The parts are views into text, which must outlive them. An empty text gives no parts, but "1,,3"
// gives an empty middle part, left for the caller's parser to refuse.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // For the last part comma is npos, and substr cuts the huge length down to what is left.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

std::string Expected(const ParameterField& f, std::string_view got) {
  return std::string(f.name) + ": expected " + std::string(f.values) + ", got '" +
         std::string(got) + "'";
}

// Sets the field from its text form; an error message or null.
std::optional<std::string> SetFromText(const ParameterField& f, ParameterBlock& b,
                                       std::string_view text) {
  // Values are checked before they are stored, but a Channels list is stored item by item. After
  // an error the block may therefore hold some new bytes, and the field must not be counted as
  // set.
  switch (f.kind) {
    case FieldKind::Choice:
      // Names must match exactly, including case.
      for (const FieldChoice& c : f.choices) {
        if (c.name == text) {
          b[f.first] = c.byte;
          return std::nullopt;
        }
      }
      // A byte without a name, as shown for one read from the reader.
      if (const auto raw = ParseInteger(text, 0, 255);
          raw && text.find_first_not_of("0123456789") == std::string_view::npos) {
        // The number is the byte itself, not a position in the list: "32" for reader_type stores
        // 0x20, the same as "epc-multi".
        b[f.first] = static_cast<std::uint8_t>(*raw);
        return std::nullopt;
      }
      return Expected(f, text);
    case FieldKind::Switch:
      if (text == "on" || text == "true" || text == "1")
        b[f.first] = 1;
      else if (text == "off" || text == "false" || text == "0")
        b[f.first] = 0;
      else
        return Expected(f, text);
      return std::nullopt;
    case FieldKind::Number: {
      const auto v = ParseInteger(text, f.min, f.max);
      if (!v) return Expected(f, text);
      // The offset maps the shown range onto a byte: wiegand_start_byte runs from 1 to 256 and is
      // stored as 0 to 255.
      b[f.first] = static_cast<std::uint8_t>(*v - f.offset);
      return std::nullopt;
    }
    case FieldKind::Antennas: {
      // "none" switches every antenna off; an empty value is a slip, not a
      // request for that.
      if (text.empty()) return Expected(f, text);
      std::uint8_t mask = 0;
      if (text != "none") {
        for (std::string_view part : SplitCommas(text)) {
          const auto n = ParseInteger(part, 1, 4);
          if (!n) return Expected(f, text);
          // Antenna n sets bit n - 1, so "1,3" gives 1 + 4 = 5. Naming an antenna twice changes
          // nothing.
          mask |= static_cast<std::uint8_t>(1u << (*n - 1));
        }
      }
      b[f.first] = mask;
      return std::nullopt;
    }
    case FieldKind::Channel: {
      const auto index = ParseChannelText(text);
      if (!index) return Expected(f, text);
      b[f.first] = static_cast<std::uint8_t>(*index);
      return std::nullopt;
    }
    case FieldKind::Channels: {
      const auto parts = SplitCommas(text);
      // All the channels must be given at once; a shorter or longer list is refused before any
      // byte is stored.
      if (static_cast<int>(parts.size()) != f.count) return Expected(f, text);
      for (int i = 0; i < f.count; ++i) {
        const auto index = ParseChannelText(parts[i]);
        if (!index) return Expected(f, text);
        b[f.first + i] = static_cast<std::uint8_t>(*index);
      }
      return std::nullopt;
    }
    case FieldKind::Password: {
      const auto v = ParseInteger(text, 0, 65535);
      if (!v) return Expected(f, text);
      // High byte first: 1000 is stored as 3 and 232, and FieldText reads it back as 3 * 256 +
      // 232.
      b[f.first] = static_cast<std::uint8_t>(*v >> 8);
      b[f.first + 1] = static_cast<std::uint8_t>(*v & 0xFF);
      return std::nullopt;
    }
  }
  return Expected(f, text);
}

// A JSON value as the text form of the field, or null when its type does
// not fit the field.
std::optional<std::string> JsonAsText(const ParameterField& f, const json::Value& v) {
  // A number as the set syntax writes it: 20, 915.5.
  auto number = [](const json::Value& n) -> std::optional<std::string> {
    if (!n.is_number()) return std::nullopt;
    // A float keeps its point, so 861.0 is accepted for a channel, but 20.0 becomes "20.0" and is
    // refused for a Number field.
    return n.is_number_float() ? json::Emit(n) : std::to_string(n.get<long long>());
  };
  auto string = [](const json::Value& t) -> std::optional<std::string> {
    return t.is_string() ? std::optional(t.get<std::string>()) : std::nullopt;
  };
  switch (f.kind) {
    case FieldKind::Choice:
    case FieldKind::Channel:  // MHz, or the string "byte:N"
      // A number is allowed for a Choice too, because FieldJson writes a byte without a name as a
      // number.
      return v.is_string() ? string(v) : number(v);
    case FieldKind::Switch:
      // Strings such as "on" pass through to SetFromText, but a JSON number gives null here, even
      // though the text "1" would be accepted.
      if (v.is_boolean()) return v.get<bool>() ? "on" : "off";
      return string(v);
    case FieldKind::Number:
    case FieldKind::Password: return number(v);
    case FieldKind::Antennas:
    case FieldKind::Channels: {
      if (!v.is_array()) return std::nullopt;
      std::vector<std::string> parts;
      for (const auto& item : v) {
        // Strings are allowed only among channels, for the "byte:N" form; antennas must be
        // numbers.
        const bool rawChannel = f.kind == FieldKind::Channels && item.is_string();
        const auto text = rawChannel ? string(item) : number(item);
        if (!text) return std::nullopt;
        // A comma inside a string would split into two parts below.
        if (text->find(',') != std::string::npos) return std::nullopt;
        parts.push_back(*text);
      }
      // SetFromText refuses an empty text for antennas, so an empty array needs the explicit word.
      // An empty channel array joins to "" and fails the count instead.
      if (f.kind == FieldKind::Antennas && parts.empty()) return "none";
      return Join(parts);
    }
  }
  return std::nullopt;
}

}  // namespace

const std::vector<ParameterField>& ParameterFields() { return Table(); }

// The pointer refers to the static table, so it stays valid and can be compared to tell whether
// two names mean the same field.
const ParameterField* FindParameterField(std::string_view name) {
  for (const auto& f : Table())
    if (f.name == name) return &f;
  return nullptr;
}

std::string_view FieldName(const ParameterField& field) { return field.name; }
std::string_view FieldValues(const ParameterField& field) { return field.values; }
bool FieldIsSecret(const ParameterField& field) { return field.kind == FieldKind::Password; }

// Writes a value in a form SetFromText accepts, so the two must change together; FieldJson also
// parses this text again.
std::string FieldText(const ParameterField& f, const ParameterBlock& b) {
  const std::uint8_t byte = b[f.first];
  switch (f.kind) {
    case FieldKind::Choice:
      for (const FieldChoice& c : f.choices)
        if (c.byte == byte) return std::string(c.name);
      return std::to_string(byte);  // a value the reader has that has no name
    case FieldKind::Switch: return byte ? "on" : "off";
    // Undoes the offset taken off on storing: a wiegand_start_byte of 0 is shown as "1".
    case FieldKind::Number: return std::to_string(byte + f.offset);
    case FieldKind::Antennas: {
      std::vector<std::string> parts;
      // Bits 0 to 3 stand for antennas 1 to 4, so a byte of 5 gives "1,3".
      for (int i = 0; i < 4; ++i)
        if (byte & (1u << i)) parts.push_back(std::to_string(i + 1));
      return parts.empty() ? "none" : Join(parts);
    }
    case FieldKind::Channel: return ChannelText(byte);
    case FieldKind::Channels: {
      std::vector<std::string> parts;
      for (int i = 0; i < f.count; ++i) parts.push_back(ChannelText(b[f.first + i]));
      return Join(parts);
    }
    case FieldKind::Password: return std::to_string(b[f.first] * 256 + b[f.first + 1]);
  }
  return {};
}

// Chooses the JSON type from the field's text, in forms that JsonAsText turns back into the same
// bytes.
json::Value FieldJson(const ParameterField& f, const ParameterBlock& b) {
  using json::Value;
  const std::string text = FieldText(f, b);
  // A number shown by FieldText as the JSON number it is.
  auto number = [](std::string_view digits) {
    // Only a half-MHz channel has a point, so 915.5 becomes a float and 861 stays an integer.
    return digits.find('.') == std::string_view::npos ? Value(std::stoll(std::string(digits)))
                                                      : Value(std::stod(std::string(digits)));
  };
  switch (f.kind) {
    case FieldKind::Choice:
      // All digits means a byte without a name, written as a number; a named choice stays a
      // string.
      return text.find_first_not_of("0123456789") == std::string::npos ? number(text) : Value(text);
    case FieldKind::Switch: return Value(b[f.first] != 0);
    case FieldKind::Number:
    case FieldKind::Password: return number(text);
    case FieldKind::Channel: return IsChannelByte(b[f.first]) ? number(text) : Value(text);
    case FieldKind::Antennas:
    case FieldKind::Channels: {
      Value array = Value::array();
      // Only antennas can give "none", which becomes an empty array.
      if (text == "none") return array;
      for (std::string_view part : SplitCommas(text)) {
        const bool raw = part.rfind(kRawBytePrefix, 0) == 0;
        array.push_back(raw ? Value(std::string(part)) : number(part));
      }
      return array;
    }
  }
  return Value();
}

// Compares just the bytes this field covers; differences elsewhere in the blocks do not count.
bool FieldEqual(const ParameterField& f, const ParameterBlock& a, const ParameterBlock& b) {
  for (int i = f.first; i < f.first + f.count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::optional<std::string> ParameterPatch::Claim(std::string_view name,
                                                 const ParameterField** field) {
  *field = FindParameterField(name);
  if (!*field) return "unknown parameter '" + std::string(name) + "'";
  // Checks for a repeat but does not record the field. The setters add it once its value is
  // accepted, so a name whose value was refused can be tried again.
  for (const auto* f : fields_)
    if (f == *field) return "parameter '" + std::string(name) + "' given twice";
  return std::nullopt;
}

std::optional<std::string> ParameterPatch::SetText(std::string_view name, std::string_view value) {
  const ParameterField* f = nullptr;
  if (auto error = Claim(name, &f)) return error;
  if (auto error = SetFromText(*f, values_, value)) return error;
  // Comes last on purpose: ApplyTo copies only recorded fields, so bytes left in values_ by a
  // refused value never reach a block.
  fields_.push_back(f);
  return std::nullopt;
}

std::optional<std::string> ParameterPatch::SetJson(std::string_view name,
                                                   const json::Value& value) {
  const ParameterField* f = nullptr;
  if (auto error = Claim(name, &f)) return error;
  const auto text = JsonAsText(*f, value);
  // The type does not fit, so the message quotes the value as JSON, with the quotes of a string
  // visible.
  if (!text) return Expected(*f, json::Emit(value));
  if (auto error = SetFromText(*f, values_, *text)) return error;
  fields_.push_back(f);
  return std::nullopt;
}

// Stops at the first error, but members before it stay in the patch, which is then only partly
// filled.
std::optional<std::string> ParameterPatch::SetFromObject(const json::Value& object) {
  if (!object.is_object()) return std::string("expected a JSON object");
  for (const auto& [name, value] : object.items())
    if (auto error = SetJson(name, value)) return error;
  return std::nullopt;
}

// Works on its own copy of the block, so the caller's original is unchanged; an empty patch
// returns it as it was.
ParameterBlock ParameterPatch::ApplyTo(ParameterBlock block) const {
  for (const auto* f : fields_)
    for (int i = f->first; i < f->first + f->count; ++i) block[i] = values_[i];
  return block;
}

std::string ParametersText(const ParameterBlock& block, bool revealSecrets) {
  std::string out;
  for (const auto& f : Table()) {
    // A hidden field is left out entirely rather than masked, so the output does not show that
    // something was withheld.
    if (FieldIsSecret(f) && !revealSecrets) continue;
    out += std::string(f.name) + "=" + FieldText(f, block) + "\n";
  }
  return out;
}

json::Value ParametersJson(const ParameterBlock& block, bool revealSecrets) {
  json::Value object = json::Value::object();
  for (const auto& f : Table()) {
    if (FieldIsSecret(f) && !revealSecrets) continue;
    // The ordered JSON type keeps the members in table order, the same as in ParametersText.
    object[std::string(f.name)] = FieldJson(f, block);
  }
  return object;
}

// Gives one note per byte, so a hop list can produce up to six. Choice bytes without a name get no
// note.
std::vector<std::string> UnnamedValueNotes(const ParameterBlock& block) {
  std::vector<std::string> notes;
  for (const auto& f : Table()) {
    if (f.kind != FieldKind::Channel && f.kind != FieldKind::Channels) continue;
    for (int i = f.first; i < f.first + f.count; ++i) {
      if (IsChannelByte(block[i])) continue;
      notes.push_back(std::string(f.name) + ": the reader holds byte " + std::to_string(block[i]) +
                      ", which is no channel (860.5 to 960 MHz); shown as " +
                      ChannelText(block[i]) + ", which params set takes back as it is");
    }
  }
  return notes;
}

ParameterBlock DefaultsOver(const ParameterBlock& current) {
  // The window's own path: decode into its controls, load the defaults
  // (which keep the encryption switch and password), encode again.
  const ParameterControls controls = FactoryDefaults(DecodeParameterBlock(current, {}));
  // The result is either a block or something else; std::get would throw if encoding had not
  // produced a block.
  const auto encoded = EncodeParameterBlock(controls);
  // The decoded texts are all integers, so the conversion cannot fail.
  return std::get<ParameterBlock>(encoded);
}

}  // namespace cli
