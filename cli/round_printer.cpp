// SPDX-License-Identifier: Apache-2.0
#include "cli/round_printer.h"

#include "cli/json.h"
#include "reader/tag_count_csv.h"
#include "wire/iso_time.h"

namespace cli {

bool RoundPrinter::Take(const reader::Round& round) {
  const auto& tags = round.Tags();
  if (tags.empty()) return true;
  const std::string time = wire::IsoTime(round.At());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const reader::RoundTag& tag = tags[i];
    // The URI only for --csv and --json: the text lines keep their three columns.
    switch (format_) {
      case InventoryFormat::Text: out_ << time << ' ' << tag.epc << ' ' << tag.extra << '\n'; break;
      case InventoryFormat::Csv:
        out_ << time << ',' << tag.epc << ',' << tag.extra << ',' << round.Uri(i)
             << reader::kCsvLineEnd;
        break;
      case InventoryFormat::Json:
        // One line per read, written field by field: a watch prints many.
        out_ << "{\"time\":" << json::Quoted(time) << ",\"epc\":" << json::Quoted(tag.epc)
             << ",\"extra\":" << json::Quoted(tag.extra)
             << ",\"uri\":" << json::Quoted(round.Uri(i)) << "}\n";
        break;
    }
  }
  return true;
}

}  // namespace cli
