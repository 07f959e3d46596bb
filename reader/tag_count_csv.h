// SPDX-License-Identifier: Apache-2.0
#pragma once
// The tag-count CSV: one row per distinct EPC, as uhfctl's `inventory
// --unique --csv` and the window's "Export CSV…" both write it. The column
// names are a file format, so they are defined once, here.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace reader {

inline constexpr std::array<std::string_view, 5> kTagCountColumns = {"epc", "count", "first_seen",
                                                                     "last_seen", "uri"};

struct TagCountRow {
  std::string epc;  // compact upper-case hexadecimal
  std::uint64_t count = 0;
  std::chrono::system_clock::time_point firstSeen, lastSeen;  // written in UTC, ISO 8601
  std::string uri;  // the GS1 pure identity URI, or the raw form
};

// Every CSV line ends so, as RFC 4180 has it: the window's export and
// uhfctl's output, so files of both can be joined.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

// "epc,count,first_seen,last_seen,uri" (no line end).
std::string TagCountHeader();
// One row's fields in the header's order, each as CsvField writes it.
std::string TagCountLine(const TagCountRow& row);

// One CSV field: quoted when it holds a comma, a quote, CR or LF, with
// quotes doubled.
std::string CsvField(std::string_view text);

}  // namespace reader
