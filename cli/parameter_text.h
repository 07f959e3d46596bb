// SPDX-License-Identifier: Apache-2.0
#pragma once
// The reader's parameter fields (reader/parameter_fields.h) as text for the
// command line ("power=20") and JSON ({"power": 20}). Both use the same
// names and values, so the output of "params get" can be fed back to
// "params set".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"
#include "reader/parameter_fields.h"

namespace cli {

using reader::ParameterField;

// The fields a script sets: all but the fixed bytes, in block order.
const std::vector<std::reference_wrapper<const ParameterField>>& ParameterFields();
// Null for a name no settable field has.
const ParameterField* FindParameterField(std::string_view name);
std::string_view FieldName(const ParameterField& field);
// What the field accepts, for messages.
std::string FieldValues(const ParameterField& field);
// The password is the reader's secret: shown only when asked to.
bool FieldIsSecret(const ParameterField& field);

// The field's value in the set syntax, e.g. "timing", "10", "1,3", "915.5".
std::string FieldText(const ParameterField& field, const reader::ParameterBlock& block);
json::Value FieldJson(const ParameterField& field, const reader::ParameterBlock& block);
using reader::FieldEqual;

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
  reader::ParameterBlock ApplyTo(reader::ParameterBlock block) const;

 private:
  std::optional<std::string> Claim(std::string_view name, const ParameterField** field);
  std::vector<const ParameterField*> fields_;
  reader::ParameterBlock values_{};
};

// The whole block as "name=value" lines / one JSON object.
std::string ParametersText(const reader::ParameterBlock& block, bool revealSecrets);
json::Value ParametersJson(const reader::ParameterBlock& block, bool revealSecrets);

// One note per channel byte the block holds that names no channel: such a
// byte prints as "byte:N" (JSON "byte:N"), which the set syntax takes back.
std::vector<std::string> UnnamedValueNotes(const reader::ParameterBlock& block);

}  // namespace cli
