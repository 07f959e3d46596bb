#pragma once
// The reader's 28-byte parameter block as named fields, for the command
// line ("power=20") and JSON ({"power": 20}). Both use the same names and
// values, so the output of "params get" can be fed back to "params set".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"
#include "reader/parameters.h"

namespace cli {

// How a field's bytes read as a value.
enum class FieldKind {
  Choice,    // a byte with named values; any other byte shows as its number
  Switch,    // 1 on, 0 off; JSON true/false
  Number,    // byte + offset within [min, max]
  Antennas,  // bit mask of antennas 1..4, "1,3" / [1, 3]
  Channel,   // a channel list index, in MHz ("byte:N" for a byte beyond the list)
  Channels,  // six channel indexes
  Password,  // 16 bits, big-endian
};

struct FieldChoice {
  std::string_view name;
  std::uint8_t byte;
};

struct ParameterField {
  std::string_view name;
  FieldKind kind;
  int first;      // first block byte
  int count = 1;  // block bytes covered
  std::vector<FieldChoice> choices = {};
  int min = 0, max = 255, offset = 0;
  std::string_view values = {};  // what it accepts, for messages
};

// All fields, in block order.
const std::vector<ParameterField>& ParameterFields();
const ParameterField* FindParameterField(std::string_view name);
std::string_view FieldName(const ParameterField& field);
// What the field accepts, for the help text.
std::string_view FieldValues(const ParameterField& field);
// The password is the reader's secret: shown only when asked to.
bool FieldIsSecret(const ParameterField& field);

// The field's value in the set syntax, e.g. "timing", "10", "1,3", "915.5".
std::string FieldText(const ParameterField& field, const ParameterBlock& block);
json::Value FieldJson(const ParameterField& field, const ParameterBlock& block);
// Whether two blocks agree on every byte the field covers.
bool FieldEqual(const ParameterField& field, const ParameterBlock& a, const ParameterBlock& b);

// Field assignments checked in full before anything is sent, then laid
// over the block read from the reader.
class ParameterPatch {
 public:
  // An error message ("power: expected 0 to 30, got 31"), or null.
  std::optional<std::string> SetText(std::string_view name, std::string_view value);
  std::optional<std::string> SetJson(std::string_view name, const json::Value& value);
  // Every member of a JSON object.
  std::optional<std::string> SetFromObject(const json::Value& object);

  bool empty() const { return fields_.empty(); }
  const std::vector<const ParameterField*>& fields() const { return fields_; }
  ParameterBlock ApplyTo(ParameterBlock block) const;

 private:
  std::optional<std::string> Claim(std::string_view name, const ParameterField** field);
  std::vector<const ParameterField*> fields_;
  ParameterBlock values_{};
};

// The whole block as "name=value" lines / one JSON object.
std::string ParametersText(const ParameterBlock& block, bool revealSecrets);
json::Value ParametersJson(const ParameterBlock& block, bool revealSecrets);

// One note per channel byte the block holds that names no channel: such a
// byte prints as "byte:N" (JSON "byte:N"), which the set syntax takes back.
std::vector<std::string> UnnamedValueNotes(const ParameterBlock& block);

// The factory defaults over a block read from the reader: the encryption
// switch and password stay the reader's own.
ParameterBlock DefaultsOver(const ParameterBlock& current);

}  // namespace cli
