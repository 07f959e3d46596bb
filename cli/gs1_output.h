// SPDX-License-Identifier: Apache-2.0
#pragma once
// The GS1 identity of EPCs and TIDs as uhfctl prints them: one text line
// or one JSON object each.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/json.h"
#include "gs1/epc_decode.h"
#include "gs1/tid_decode.h"

namespace cli {

// "TAG_URI key=value ...", e.g.
// "urn:epc:tag:sgtin-96:3.0614141.812345.6789 gtin=80614141123458 serial=6789".
std::string EpcLine(const gs1::Epc& epc);
// {"epc", "scheme", "filter", "tag_uri", "uri", key fields...}.
json::Value EpcJson(const std::vector<std::uint8_t>& bytes, const gs1::Epc& epc);
// {"tid", "class", "mdid", "maker", "model_number", "xtid", "serial", "text"}.
json::Value TidJson(const std::vector<std::uint8_t>& bytes, const gs1::Tid& tid);

}  // namespace cli
