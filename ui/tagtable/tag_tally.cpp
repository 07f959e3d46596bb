// SPDX-License-Identifier: Apache-2.0
#include "ui/tagtable/tag_tally.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ui::tagtable {

namespace {

// Makes typed filters and identities comparable: " e2 00" becomes "E200".
std::string Normalised(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::int64_t SecondOf(MonoClock::time_point at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

// The EPC is compared as it stands, so it must be upper case without spaces. "^E200" asks for a
// prefix, "E200" for the digits anywhere, and a lone "^" matches every tag.
bool Matches(std::string_view epc, std::string_view filter) {
  std::string wanted = Normalised(filter);
  if (wanted.empty()) return true;
  if (wanted.front() == '^') {
    wanted.erase(0, 1);
    return epc.substr(0, wanted.size()) == wanted;
  }
  return epc.find(wanted) != std::string_view::npos;
}

// The filter is tried on each text separately, so "^" anchors at the start of the EPC or at the
// start of the whole URI, "urn:epc:id:" included.
bool Matches(std::string_view epc, std::string_view identity, std::string_view filter) {
  return Matches(epc, filter) || Matches(Normalised(identity), filter);
}

void TagTally::Add(const std::vector<reader::TagRecord>& records, WallClock::time_point wall,
                   MonoClock::time_point mono) {
  Add(reader::Round(wall, 0, records), mono);
}

void TagTally::Add(const reader::Round& round, MonoClock::time_point mono) {
  const std::int64_t second = SecondOf(mono);
  const auto& tags = round.Tags();
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // The number returned serves for both containers: extras_[n] belongs to row n of counts_. A
    // number equal to extras_.size() therefore means a tag not seen before, whose extras are
    // appended at once to keep the two in step.
    const std::size_t at = counts_.Add(tags[i].epc, round.At());
    if (at == extras_.size()) {
      RowExtras extra;
      extra.identity = round.Uri(i);
      extra.newestSecond = second;
      extras_.push_back(std::move(extra));
    }
    RowExtras& row = extras_[at];
    // Seconds passed since the newest bucket start from zero again.
    for (std::int64_t s = row.newestSecond + 1; s <= second && s <= row.newestSecond + kRateSeconds;
         ++s)
      row.perSecond[static_cast<std::size_t>(s % kRateSeconds)] = 0;
    // A read that arrives late must not pull the newest second back, or buckets in use would be
    // cleared again.
    row.newestSecond = std::max(row.newestSecond, second);
    // A late read within the window goes to its own second's bucket. With ten buckets and
    // newestSecond 120, one at 115 is booked, while one at 110 would share the bucket of 120 and
    // is left out of the rate.
    if (second > row.newestSecond - kRateSeconds)
      ++row.perSecond[static_cast<std::size_t>(second % kRateSeconds)];
  }
}

void TagTally::Reset() {
  // Both must be emptied together, since a row number is valid for both.
  counts_.Reset();
  extras_.clear();
}

// Adds up the buckets inside the window ending at nowSecond and divides by its full length. With
// ten buckets, 20 reads in second 100 give 2.0 up to second 109 and 0 from 110 on.
double TagTally::Rate(const RowExtras& row, std::int64_t nowSecond) {
  std::uint64_t sum = 0;
  for (int k = 0; k < kRateSeconds; ++k) {
    const std::int64_t s = row.newestSecond - k;
    if (s > nowSecond - kRateSeconds && s <= nowSecond)
      sum += row.perSecond[static_cast<std::size_t>(s % kRateSeconds)];
  }
  return static_cast<double>(sum) / kRateSeconds;
}

// Tests the rows from the given number on, so a caller can look at new tags alone. The result is
// in rising row number, which is the order of first sighting.
std::vector<std::uint32_t> TagTally::Passing(const Query& query, std::size_t from) const {
  std::vector<std::uint32_t> rows;
  for (std::size_t i = from; i < extras_.size(); ++i)
    if (Matches(counts_.Row(i).epc, extras_[i].identity, query.filter))
      rows.push_back(static_cast<std::uint32_t>(i));
  return rows;
}

namespace {

// Sorts rows by a key taken once per row (ties by first sighting, which is
// the row number), then reverses for a descending order.
template <typename KeyOf>
void SortBy(std::vector<std::uint32_t>& rows, bool descending, KeyOf keyOf) {
  using Key = decltype(keyOf(std::uint32_t{}));
  std::vector<std::pair<Key, std::uint32_t>> keyed;
  keyed.reserve(rows.size());
  for (std::uint32_t row : rows) keyed.emplace_back(keyOf(row), row);
  // Pairs compare by key and then by row number, so equal keys need no stable sort.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
  // Reversing turns the ties round as well: of two tags with equal keys, the one first seen later
  // comes first.
  if (descending) std::reverse(rows.begin(), rows.end());
}

}  // namespace

std::vector<std::uint32_t> TagTally::Order(const Query& query, MonoClock::time_point now) const {
  std::vector<std::uint32_t> rows = Passing(query, 0);
  const std::int64_t nowSecond = SecondOf(now);
  switch (query.column) {
    case Column::FirstSeen:
      // Passing has already delivered the ascending order.
      if (query.descending) std::reverse(rows.begin(), rows.end());
      break;
    case Column::Epc:
      // EPCs are distinct: no ties.
      std::sort(rows.begin(), rows.end(), [this, &query](std::uint32_t a, std::uint32_t b) {
        const std::string& epcA = counts_.Row(a).epc;
        const std::string& epcB = counts_.Row(b).epc;
        return query.descending ? epcB < epcA : epcA < epcB;
      });
      break;
    case Column::Reads:
      SortBy(rows, query.descending, [this](std::uint32_t r) { return counts_.Row(r).count; });
      break;
    case Column::LastSeen:
      SortBy(rows, query.descending, [this](std::uint32_t r) { return counts_.Row(r).lastSeen; });
      break;
    case Column::Rate:
      SortBy(rows, query.descending,
             [this, nowSecond](std::uint32_t r) { return Rate(extras_[r], nowSecond); });
      break;
    case Column::Identity:
      // The keys only point into extras_, which does not change while this const method sorts.
      SortBy(rows, query.descending,
             [this](std::uint32_t r) { return std::string_view(extras_[r].identity); });
      break;
  }
  return rows;
}

// The index must be a row number of this tally since its last reset; it is not checked.
TagView TagTally::ViewOf(std::uint32_t index, MonoClock::time_point now) const {
  const reader::EpcRow& row = counts_.Row(index);
  const RowExtras& extra = extras_[index];
  const double rate = Rate(extra, SecondOf(now));
  return {row.epc, row.count, row.firstSeen, row.lastSeen, rate, extra.identity};
}

std::vector<TagView> TagTally::View(const Query& query, MonoClock::time_point now) const {
  std::vector<TagView> views;
  // The same time is used for sorting and for the views, so the rates given agree with the order.
  const std::vector<std::uint32_t> rows = Order(query, now);
  views.reserve(rows.size());
  for (std::uint32_t row : rows) views.push_back(ViewOf(row, now));
  return views;
}

// The line format comes from the reader's own functions. The rate is not passed on to them, so it
// does not appear in the export.
std::string Csv(const std::vector<TagView>& rows) {
  std::string text = reader::TagCountHeader() + std::string(reader::kCsvLineEnd);
  for (const TagView& row : rows)
    text += reader::TagCountLine({row.epc, row.reads, row.firstSeen, row.lastSeen, row.identity}) +
            std::string(reader::kCsvLineEnd);
  return text;
}

}  // namespace ui::tagtable
