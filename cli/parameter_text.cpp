// SPDX-License-Identifier: Apache-2.0
#include "cli/parameter_text.h"

#include <array>
#include <variant>

#include "cli/hex.h"
#include "reader/channel_table.h"
#include "wire/frame.h"

namespace cli {

namespace {

using reader::FieldKind;

// Channels are 0.5 MHz apart, so their text ends in ".5" or nothing.
std::string ChannelMHz(int index) {
  // Kilohertz keeps this in whole numbers: 915500 divides to 915 with remainder 500 and gives
  // "915.5", while 861000 has no remainder and gives "861". Any non-zero remainder prints as ".5",
  // which holds only while the channel spacing stays at 500 kHz.
  const int kHz = reader::ChannelKHz(index);
  return std::to_string(kHz / 1000) + (kHz % 1000 ? ".5" : "");
}

// "915.5", "915.50", "861", "861.0" to a channel index; null otherwise.
std::optional<int> ParseChannel(std::string_view text) {
  // Without a dot, find returns npos and substr takes the whole text, so "861" goes down the same
  // path with an empty fraction.
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // A dot with nothing after it, as in "915.", is refused here; further down an empty fraction
  // could not be told from a missing one.
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  const auto mhz = ParseInteger(whole, 0, 10000);
  // The digit check holds whatever number forms ParseInteger accepts, so a sign or a prefix never
  // passes as part of a frequency.
  if (!mhz || whole.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Counting in half megahertz avoids floating point: 915 becomes 1830, and a leading 5 in the
  // fraction makes it 1831. The limit of 10000 above keeps the kHz product below well within an
  // int.
  int half = static_cast<int>(*mhz) * 2;
  if (!fraction.empty() && fraction[0] == '5') {
    ++half;
    fraction.remove_prefix(1);
  }
  // After the optional 5 only zeros may remain: "915.50" leaves "0" and passes, while "915.25"
  // leaves "25" and "915.55" leaves "5", and both are refused instead of rounded.
  if (fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  // With channel 0 at 860.5 MHz, 915.5 gives (1831 * 500 - 860500) / 500 = 110. A frequency below
  // channel 0 comes out negative, 860 as -1, so both ends need the check that follows.
  const int index = (half * 500 - reader::ChannelKHz(0)) / 500;
  if (index < 0 || index >= reader::kChannelCount) return std::nullopt;
  return index;
}

// A channel byte as text: its frequency, or "byte:N" for a byte that names
// no channel (a reader can hold one), so that "params set" takes it back.
constexpr std::string_view kRawBytePrefix = "byte:";

bool IsChannelByte(std::uint8_t byte) { return byte < reader::kChannelCount; }

// The byte is tested before ChannelMHz sees it, so the channel table is asked only for indexes it
// has. ParseChannelText reads both forms back to the same byte.
std::string ChannelText(std::uint8_t byte) {
  return IsChannelByte(byte) ? ChannelMHz(byte)
                             : std::string(kRawBytePrefix) + std::to_string(byte);
}

// A channel in MHz, or a raw byte as ChannelText writes it.
std::optional<int> ParseChannelText(std::string_view text) {
  // rfind with position 0 can match only at the start, so this is a prefix test; "byte:" further
  // along in the text does not count.
  if (text.rfind(kRawBytePrefix, 0) != 0) return ParseChannel(text);
  text.remove_prefix(kRawBytePrefix.size());
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // The full byte range is accepted, not just bytes beyond the channel list, so "byte:110" sets
  // the same channel as "915.5" when channel 0 is 860.5 MHz.
  const auto byte = ParseInteger(text, 0, 255);
  return byte ? std::optional<int>(static_cast<int>(*byte)) : std::nullopt;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// The parts are views into the caller's text, which must outlive them. Empty text gives no parts,
// but empty parts between or after commas are kept: "1,,3" gives three and "1," gives two, so
// callers that count parts notice a stray comma.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // For the last part comma is npos, and the oversized length is cut by substr to the rest of
    // the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Whether a channel field holds a list of channels ("902.5,907,...").
bool IsChannelList(const ParameterField& f) { return f.kind == FieldKind::Channel && f.count > 1; }

// Units the field's name gives, spelt out for the message.
std::string_view UnitHint(const ParameterField& f) {
  switch (f.id) {
    case reader::Param::WiegandInterval: return " (x10 ms)";
    case reader::Param::WiegandPulseWidth: return " (x10 us)";
    case reader::Param::WiegandPulsePeriod: return " (x100 us)";
    default: return {};
  }
}

// The text is quoted as received, so an empty value still shows, as ''.
std::string Expected(const ParameterField& f, std::string_view got) {
  return std::string(f.name) + ": expected " + FieldValues(f) + ", got '" + std::string(got) + "'";
}

// Sets the field from its text form; an error message or null.
std::optional<std::string> SetFromText(const ParameterField& f, reader::ParameterBlock& b,
                                       std::string_view text) {
  // This is the field's first byte only. The single-byte kinds write through it; Number goes
  // through SetFieldValue and Channel indexes the block itself.
  std::uint8_t& byte = b[f.position];
  switch (f.kind) {
    case FieldKind::Choice:
      // Names match exactly, case included, and are tried before the plain number, so a name made
      // of digits would win over the byte of that value.
      for (const reader::FieldChoice& c : f.choices) {
        if (c.name == text) {
          byte = c.byte;
          return std::nullopt;
        }
      }
      // A byte without a name, as shown for one read from the reader.
      if (const auto raw = ParseInteger(text, 0, 255);
          raw && text.find_first_not_of("0123456789") == std::string_view::npos) {
        byte = static_cast<std::uint8_t>(*raw);
        return std::nullopt;
      }
      return Expected(f, text);
    case FieldKind::Switch:
      if (text == "on" || text == "true" || text == "1")
        byte = 1;
      else if (text == "off" || text == "false" || text == "0")
        byte = 0;
      else
        return Expected(f, text);
      return std::nullopt;
    case FieldKind::Number: {
      // min and max bound the value as the user writes it; turning it into block bytes is left to
      // SetFieldValue.
      const auto v = ParseInteger(text, f.min, f.max);
      if (!v) return Expected(f, text);
      reader::SetFieldValue(b, f, static_cast<int>(*v));
      return std::nullopt;
    }
    case FieldKind::Antennas: {
      // "none" switches every antenna off; an empty value is a slip, not a
      // request for that.
      if (text.empty()) return Expected(f, text);
      // The mask is built aside and stored only once every part has parsed, so a bad part leaves
      // the byte as it was. "1,3" sets bits 0 and 2, giving 5; a repeated antenna sets the same
      // bit again.
      std::uint8_t mask = 0;
      if (text != "none") {
        for (std::string_view part : SplitCommas(text)) {
          const auto n = ParseInteger(part, 1, reader::kAntennaCount);
          if (!n) return Expected(f, text);
          mask |= static_cast<std::uint8_t>(1u << (*n - 1));
        }
      }
      byte = mask;
      return std::nullopt;
    }
    case FieldKind::Channel: {
      const auto parts = SplitCommas(text);
      // The count must match exactly: a list field cannot be set in part, and a single channel
      // field refuses two values. Empty text has no parts and fails here too.
      if (static_cast<int>(parts.size()) != f.count) return Expected(f, text);
      for (int i = 0; i < f.count; ++i) {
        const auto index = ParseChannelText(parts[i]);
        if (!index) return Expected(f, text);
        // Bytes are written as they parse, so an error in a later part leaves the earlier ones in
        // the block. ParameterPatch lists a field only after success, and ApplyTo copies listed
        // fields only, so such leftovers never reach the result.
        b[f.position + i] = static_cast<std::uint8_t>(*index);
      }
      return std::nullopt;
    }
    case FieldKind::Fixed: break;
  }
  return Expected(f, text);
}

// A JSON value as the text form of the field, or null when its type does
// not fit the field.
std::optional<std::string> JsonAsText(const ParameterField& f, const json::Value& v) {
  // A number as the set syntax writes it: 20, 915.5.
  auto number = [](const json::Value& n) -> std::optional<std::string> {
    if (!n.is_number()) return std::nullopt;
    return n.is_number_float() ? json::Emit(n) : std::to_string(n.get<long long>());
  };
  auto string = [](const json::Value& t) -> std::optional<std::string> {
    return t.is_string() ? std::optional(t.get<std::string>()) : std::nullopt;
  };
  // Lists must be arrays even for one entry: antenna 1 is [1], and a bare 1 is refused.
  if (f.kind == FieldKind::Antennas || IsChannelList(f)) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& item : v) {
      // Strings are let through for channel lists alone, because "byte:N" has no number form.
      // Antenna entries must be numbers.
      const bool rawChannel = IsChannelList(f) && item.is_string();
      const auto text = rawChannel ? string(item) : number(item);
      if (!text) return std::nullopt;
      // A comma inside a string would split into two parts below.
      if (text->find(',') != std::string::npos) return std::nullopt;
      parts.push_back(*text);
    }
    // An empty array is a plain request for no antennas, but SetFromText refuses empty text, so it
    // has to be spelt "none". An empty channel array stays empty text and fails the count check
    // there.
    if (f.kind == FieldKind::Antennas && parts.empty()) return "none";
    return Join(parts);
  }
  switch (f.kind) {
    case FieldKind::Choice:
    case FieldKind::Channel:  // MHz, or the string "byte:N"
      // Choice takes numbers as well because FieldJson writes a byte without a name as a number.
      return v.is_string() ? string(v) : number(v);
    case FieldKind::Switch:
      // A string is passed on for SetFromText to judge, so "on" works in JSON as well. The numbers
      // 1 and 0 are refused, although the command line takes them as text.
      if (v.is_boolean()) return v.get<bool>() ? "on" : "off";
      return string(v);
    case FieldKind::Number: return number(v);
    case FieldKind::Antennas:
    case FieldKind::Fixed: break;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::reference_wrapper<const ParameterField>>& ParameterFields() {
  // Built on the first call and kept for the life of the program. The entries refer to the
  // reader's own table, so pointers taken from them can be compared with each other.
  static const auto fields = [] {
    std::vector<std::reference_wrapper<const ParameterField>> settable;
    for (const ParameterField& f : reader::kParameterFields)
      if (f.kind != FieldKind::Fixed) settable.push_back(f);
    return settable;
  }();
  return fields;
}

const ParameterField* FindParameterField(std::string_view name) {
  return reader::FindParameterField(name);
}

std::string_view FieldName(const ParameterField& field) { return field.name; }

std::string FieldValues(const ParameterField& f) {
  std::string text;
  switch (f.kind) {
    case FieldKind::Number:
      return std::to_string(f.min) + " to " + std::to_string(f.max) + std::string(UnitHint(f));
    case FieldKind::Choice:
      // Only the named values are listed, though SetFromText also takes a plain byte number.
      for (const reader::FieldChoice& c : f.choices)
        text += (text.empty() ? "" : ", ") + std::string(c.name);
      return text;
    case FieldKind::Switch: return "on, off";
    case FieldKind::Antennas:
      return "antenna numbers 1 to " + std::to_string(reader::kAntennaCount) +
             ", e.g. 1,3, or none";
    case FieldKind::Channel:
      // A list field needs at least two factory bytes that name channels, since the example is
      // made from them.
      if (IsChannelList(f)) {
        // The factory's first two channels as the example.
        return (f.count == 6 ? std::string("six") : std::to_string(f.count)) + " channels, e.g. " +
               ChannelMHz(f.factory[0]) + "," + ChannelMHz(f.factory[1]) + ",...";
      }
      // For a channel field min and max are channel indexes, so they go through ChannelMHz before
      // they are shown.
      return ChannelMHz(f.min) + " to " + ChannelMHz(f.max) + " in steps of 0.5";
    case FieldKind::Fixed: break;
  }
  return text;
}

bool FieldIsSecret(const ParameterField& field) { return field.secret; }

// The counterpart of SetFromText: a new field kind needs a case in both, and in FieldJson and
// JsonAsText, for output to be readable as input.
std::string FieldText(const ParameterField& f, const reader::ParameterBlock& b) {
  const std::uint8_t byte = b[f.position];
  switch (f.kind) {
    case FieldKind::Choice:
      for (const reader::FieldChoice& c : f.choices)
        if (c.byte == byte) return std::string(c.name);
      return std::to_string(byte);  // a value the reader has that has no name
    // Any non-zero byte reads as on, while setting the field writes exactly 1.
    case FieldKind::Switch: return byte ? "on" : "off";
    case FieldKind::Number: return std::to_string(reader::FieldValue(b, f));
    case FieldKind::Antennas: {
      // Bit 0 is antenna 1, so byte 5 gives "1,3". Bits above the last antenna do not appear in
      // the text.
      std::vector<std::string> parts;
      for (int i = 0; i < reader::kAntennaCount; ++i)
        if (byte & (1u << i)) parts.push_back(std::to_string(i + 1));
      return parts.empty() ? "none" : Join(parts);
    }
    case FieldKind::Channel: {
      std::vector<std::string> parts;
      for (int i = 0; i < f.count; ++i) parts.push_back(ChannelText(b[f.position + i]));
      return Join(parts);
    }
    case FieldKind::Fixed: break;
  }
  return {};
}

json::Value FieldJson(const ParameterField& f, const reader::ParameterBlock& b) {
  using json::Value;
  // Values are taken from the text form, so the two outputs cannot disagree on a name, an offset
  // or a frequency.
  const std::string text = FieldText(f, b);
  // A number shown by FieldText as the JSON number it is.
  auto number = [](std::string_view digits) {
    // The point decides the type: "915.5" becomes a double and "861" an integer. stoll and stod
    // throw on text that does not start as a number, so names and "byte:N" must be kept away from
    // this.
    return digits.find('.') == std::string_view::npos ? Value(std::stoll(std::string(digits)))
                                                      : Value(std::stod(std::string(digits)));
  };
  if (f.kind == FieldKind::Antennas || IsChannelList(f)) {
    Value array = Value::array();
    // The reverse of JsonAsText, which turns an empty array into "none".
    if (text == "none") return array;
    for (std::string_view part : SplitCommas(text)) {
      const bool raw = part.rfind(kRawBytePrefix, 0) == 0;
      array.push_back(raw ? Value(std::string(part)) : number(part));
    }
    return array;
  }
  switch (f.kind) {
    case FieldKind::Choice:
      return text.find_first_not_of("0123456789") == std::string::npos ? number(text) : Value(text);
    // Read from the byte, by the same non-zero rule as FieldText, to give a real boolean instead
    // of "on" or "off".
    case FieldKind::Switch: return Value(b[f.position] != 0);
    case FieldKind::Number: return number(text);
    case FieldKind::Channel: return IsChannelByte(b[f.position]) ? number(text) : Value(text);
    case FieldKind::Antennas:
    case FieldKind::Fixed: break;
  }
  return Value();
}

// Finds the field and checks that it is new to this patch, but does not record it; the callers do
// that once the value is accepted. A field whose value was refused can therefore be given again.
// On the "given twice" error the field pointer is already set, so callers go by the returned
// message.
std::optional<std::string> ParameterPatch::Claim(std::string_view name,
                                                 const ParameterField** field) {
  *field = FindParameterField(name);
  if (!*field) return "unknown parameter '" + std::string(name) + "'";
  for (const auto* f : fields_)
    if (f == *field) return "parameter '" + std::string(name) + "' given twice";
  return std::nullopt;
}

std::optional<std::string> ParameterPatch::SetText(std::string_view name, std::string_view value) {
  const ParameterField* f = nullptr;
  if (auto error = Claim(name, &f)) return error;
  if (auto error = SetFromText(*f, values_, value)) return error;
  // Must stay after SetFromText: a listed field is one whose bytes in values_ are complete.
  fields_.push_back(f);
  return std::nullopt;
}

std::optional<std::string> ParameterPatch::SetJson(std::string_view name,
                                                   const json::Value& value) {
  const ParameterField* f = nullptr;
  if (auto error = Claim(name, &f)) return error;
  // JSON is turned into text so that both inputs pass the same range and name checks. A null here
  // means the JSON type does not fit, and the message then shows the value as JSON.
  const auto text = JsonAsText(*f, value);
  if (!text) return Expected(*f, json::Emit(value));
  if (auto error = SetFromText(*f, values_, *text)) return error;
  fields_.push_back(f);
  return std::nullopt;
}

// Stops at the first error, and members accepted before it stay in the patch. An empty object is
// no error and adds nothing.
std::optional<std::string> ParameterPatch::SetFromObject(const json::Value& object) {
  if (!object.is_object()) return std::string("expected a JSON object");
  for (const auto& [name, value] : object.items())
    if (auto error = SetJson(name, value)) return error;
  return std::nullopt;
}

// Works on its own copy of the block and replaces only the bytes of listed fields. values_ starts
// as zeros, so copying more than that would wipe settings the user never named.
reader::ParameterBlock ParameterPatch::ApplyTo(reader::ParameterBlock block) const {
  for (const auto* f : fields_)
    for (int i = f->position; i < f->position + f->size; ++i) block[i] = values_[i];
  return block;
}

std::string ParametersText(const reader::ParameterBlock& block, bool revealSecrets) {
  std::string out;
  for (const ParameterField& f : ParameterFields()) {
    // A hidden field is left out altogether, not masked, so feeding the output back leaves the
    // reader's password alone.
    if (FieldIsSecret(f) && !revealSecrets) continue;
    out += std::string(f.name) + "=" + FieldText(f, block) + "\n";
  }
  return out;
}

json::Value ParametersJson(const reader::ParameterBlock& block, bool revealSecrets) {
  json::Value object = json::Value::object();
  for (const ParameterField& f : ParameterFields()) {
    if (FieldIsSecret(f) && !revealSecrets) continue;
    // Members are typed values, not the strings of ParametersText, and SetFromObject reads them
    // back.
    object[std::string(f.name)] = FieldJson(f, block);
  }
  return object;
}

std::vector<std::string> UnnamedValueNotes(const reader::ParameterBlock& block) {
  std::vector<std::string> notes;
  for (const ParameterField& f : ParameterFields()) {
    // Choice bytes without a name get no note; they print as plain numbers.
    if (f.kind != FieldKind::Channel) continue;
    // Notes are made per byte, so a channel list with two such bytes yields two notes under the
    // same field name. Byte 250, for example, is shown as "byte:250".
    for (int i = f.position; i < f.position + f.size; ++i) {
      if (IsChannelByte(block[i])) continue;
      notes.push_back(std::string(f.name) + ": the reader holds byte " + std::to_string(block[i]) +
                      ", which is no channel (860.5 to 960 MHz); shown as " +
                      ChannelText(block[i]) + ", which params set takes back as it is");
    }
  }
  return notes;
}

}  // namespace cli
