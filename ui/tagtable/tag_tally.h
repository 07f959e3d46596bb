// SPDX-License-Identifier: Apache-2.0
#pragma once
// The tag table's counts: one row per distinct EPC with its read count,
// first and last sighting (the reader's EPC tally, as uhfctl's --unique
// counts), and on top of those its GS1 identity and recent read rate, fed
// by every inventory read. Nothing is kept per read, so memory grows with
// distinct tags only. Widget-free: ordering, filter and the CSV export are
// plain functions of the rows.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/epc_tally.h"
#include "reader/inventory.h"
#include "reader/tag_count_csv.h"
#include "wire/iso_time.h"

namespace ui::tagtable {

using WallClock = reader::WallClock;          // shown and exported times
using MonoClock = std::chrono::steady_clock;  // the read rate

// The rate counts reads in whole seconds of the monotonic clock: the
// current second and the nine before it, divided by ten.
inline constexpr int kRateSeconds = 10;

enum class Column { Epc, Reads, FirstSeen, LastSeen, Rate, Identity };
inline constexpr int kColumnCount = 6;

// One row as shown and exported.
struct TagView {
  std::string epc;  // compact upper-case hexadecimal
  std::uint64_t reads = 0;
  WallClock::time_point firstSeen, lastSeen;
  double readsPerSecond = 0;
  std::string identity;  // GS1 pure identity URI, or the raw form
};

struct Query {
  std::string filter;  // hex substring; a leading "^" asks for a prefix
  Column column = Column::FirstSeen;
  bool descending = false;
};

// True when the EPC passes the filter: blanks are ignored, case does not
// matter; "^E200" asks for a prefix, anything else for a part anywhere.
bool Matches(std::string_view epc, std::string_view filter);
// The same for a row: its EPC or its GS1 identity ("sgtin:0614141").
bool Matches(std::string_view epc, std::string_view identity, std::string_view filter);

class TagTally {
 public:
  // One inventory round, seen at `mono` (the rate's clock).
  void Add(const reader::Round& round, MonoClock::time_point mono);
  // The same for records seen at one moment.
  void Add(const std::vector<reader::TagRecord>& records, WallClock::time_point wall,
           MonoClock::time_point mono);
  void Reset();

  std::size_t Distinct() const { return counts_.Distinct(); }
  std::uint64_t Reads() const { return counts_.Reads(); }

  // The rows that pass the query's filter, in its order (ties by first
  // sighting), with the rate as of `now`.
  std::vector<TagView> View(const Query& query, MonoClock::time_point now) const;

  // The same by row number (rows are numbered in order of first sighting,
  // 0 on): all the rows, or those from `from` on, that pass the filter.
  std::vector<std::uint32_t> Order(const Query& query, MonoClock::time_point now) const;
  std::vector<std::uint32_t> Passing(const Query& query, std::size_t from) const;
  // One row as shown, with the rate as of `now`.
  TagView ViewOf(std::uint32_t row, MonoClock::time_point now) const;
  const std::string& EpcAt(std::uint32_t row) const { return counts_.Row(row).epc; }

 private:
  // What the table keeps beside a row's counts, under the same row number.
  struct RowExtras {
    std::string identity;                                 // decoded once, at the first sighting
    std::array<std::uint32_t, kRateSeconds> perSecond{};  // by second mod kRateSeconds
    std::int64_t newestSecond = 0;                        // the second perSecond ends with
  };
  static double Rate(const RowExtras& extra, std::int64_t nowSecond);

  reader::EpcTally counts_;
  std::vector<RowExtras> extras_;  // in order of first sighting, as counts_.Rows()
};

using reader::CsvField;
using wire::IsoTime;
// The tag-count CSV uhfctl writes too (reader/tag_count_csv.h): its header
// row and one row per tag, each line ended with CRLF. The rate is the
// view's alone.
std::string Csv(const std::vector<TagView>& rows);

}  // namespace ui::tagtable
