// SPDX-License-Identifier: Apache-2.0
// uhfctl's strict JSON reader and the parameter fields over what it reads:
// any input is parsed or refused with a placed message, and whatever is
// taken prints and reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/json.h"
#include "cli/parameter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cli::json::ParseError error;
  const auto value = cli::json::Parse(text, &error);
  if (!value) {
    if (error.message.empty() || error.line < 1 || error.column < 1) std::abort();
    return 0;
  }
  const std::string shown = cli::json::Emit(*value, 2);
  const auto again = cli::json::Parse(shown);
  if (!again || cli::json::Emit(*again) != cli::json::Emit(*value)) std::abort();
  cli::ParameterPatch patch;
  (void)patch.SetFromObject(*value);
  return 0;
}
