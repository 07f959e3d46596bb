// SPDX-License-Identifier: Apache-2.0
#include "reader/tag_count_csv.h"

#include "wire/iso_time.h"

namespace reader {

std::string TagCountHeader() {
  std::string header;
  for (const std::string_view name : kTagCountColumns) {
    // The comma goes before each name but the first, so none trails at the end.
    if (!header.empty()) header += ',';
    header += name;
  }
  return header;
}

// The fields must keep the order of kTagCountColumns, or values land under the wrong heading. The
// count is digits only and needs no quoting. The caller adds kCsvLineEnd.
std::string TagCountLine(const TagCountRow& row) {
  return CsvField(row.epc) + ',' + std::to_string(row.count) + ',' +
         CsvField(wire::IsoTime(row.firstSeen)) + ',' + CsvField(wire::IsoTime(row.lastSeen)) +
         ',' + CsvField(row.uri);
}

std::string CsvField(std::string_view text) {
  // Plain text passes unchanged. Otherwise the field is wrapped and inner quotes are doubled:
  // a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace reader
