/*
 * Counts tag reads per EPC and turns the counts into filtered, sorted rows and CSV text. Add finds
 * or makes the row for an EPC through index_, which holds positions in rows_, and books the read
 * in a ring of one-second buckets. View drops the rows that Matches refuses, works out each rate
 * from the buckets and sorts the views it made, so rows_ itself keeps the order of first sighting.
 * The sightings shown come from the wall time, the rates from the mono time alone.
 */
#include "ui/tag_tally.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "gs1/epc_decode.h"
#include "wire/hex_text.h"

namespace tags {
namespace {

// Drops white space and raises letters, so a filter typed as "e2 00" is compared as "E200".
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

// Leaves the last byte of the record out of the EPC. The test for empty keeps size() - 1 from
// wrapping round to a huge length.
std::string EpcOf(const reader::TagRecord& record) {
  const auto& b = record.bytes;
  return b.empty() ? std::string() : HexCompact(b.data(), b.size() - 1);
}

// Only the filter is normalised here, so the EPC has to come in upper case and without spaces. A
// lone "^" leaves nothing to compare and so matches every tag.
bool Matches(std::string_view epc, std::string_view filter) {
  std::string wanted = Normalised(filter);
  if (wanted.empty()) return true;
  if (wanted.front() == '^') {
    wanted.erase(0, 1);
    return epc.substr(0, wanted.size()) == wanted;
  }
  return epc.find(wanted) != std::string_view::npos;
}

bool Matches(std::string_view epc, std::string_view identity, std::string_view filter) {
  return Matches(epc, filter) || Matches(Normalised(identity), filter);
}

void TagTally::Add(const std::vector<reader::TagRecord>& records, WallClock::time_point wall,
                   MonoClock::time_point mono) {
  const std::int64_t second = SecondOf(mono);
  for (const reader::TagRecord& record : records) {
    std::string epc = EpcOf(record);
    // The row number is entered before the row exists; it holds because a new row is pushed at
    // exactly that position below.
    auto [it, inserted] = index_.try_emplace(epc, rows_.size());
    if (inserted) {
      Row row;
      const auto& b = record.bytes;
      row.identity = gs1::DecodeEpc(std::span(b.data(), b.empty() ? 0 : b.size() - 1)).uri;
      row.epc = std::move(epc);
      row.firstSeen = wall;
      row.newestSecond = second;
      rows_.push_back(std::move(row));
    }
    Row& row = rows_[it->second];
    ++row.reads;
    ++reads_;
    row.lastSeen = wall;
    // Seconds passed since the newest bucket start from zero again.
    for (std::int64_t s = row.newestSecond + 1; s <= second && s <= row.newestSecond + kRateSeconds;
         ++s)
      row.perSecond[static_cast<std::size_t>(s % kRateSeconds)] = 0;
    row.newestSecond = std::max(row.newestSecond, second);
    // A read older than the whole window still counts in reads, but its bucket now stands for a
    // newer second. With ten buckets and newestSecond 120, a read at 110 would land in the bucket
    // of 120.
    if (second > row.newestSecond - kRateSeconds)
      ++row.perSecond[static_cast<std::size_t>(second % kRateSeconds)];
  }
}

// The index holds positions in rows_, so the two must be emptied together.
void TagTally::Reset() {
  rows_.clear();
  index_.clear();
  reads_ = 0;
}

// Sums the buckets that lie in the window ending at nowSecond, walking back from the newest one,
// so a tag no longer read falls to zero without its buckets being cleared. The divisor is the full
// window even for a new tag: 5 reads in its first second give 0.5 with ten buckets.
double TagTally::Rate(const Row& row, std::int64_t nowSecond) {
  std::uint64_t sum = 0;
  for (int k = 0; k < kRateSeconds; ++k) {
    const std::int64_t s = row.newestSecond - k;
    if (s > nowSecond - kRateSeconds && s <= nowSecond)
      sum += row.perSecond[static_cast<std::size_t>(s % kRateSeconds)];
  }
  return static_cast<double>(sum) / kRateSeconds;
}

std::vector<TagView> TagTally::View(const Query& query, MonoClock::time_point now) const {
  const std::int64_t nowSecond = SecondOf(now);
  struct Item {
    TagView view;
    std::size_t order;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (!Matches(row.epc, row.identity, query.filter)) continue;
    items.push_back(
        {{row.epc, row.reads, row.firstSeen, row.lastSeen, Rate(row, nowSecond), row.identity}, i});
  }
  // Compares by the column; the first sighting settles ties.
  auto less = [&](const Item& a, const Item& b) {
    switch (query.column) {
      case Column::Epc:
        if (a.view.epc != b.view.epc) return a.view.epc < b.view.epc;
        break;
      case Column::Reads:
        if (a.view.reads != b.view.reads) return a.view.reads < b.view.reads;
        break;
      case Column::LastSeen:
        if (a.view.lastSeen != b.view.lastSeen) return a.view.lastSeen < b.view.lastSeen;
        break;
      case Column::Rate:
        if (a.view.readsPerSecond != b.view.readsPerSecond)
          return a.view.readsPerSecond < b.view.readsPerSecond;
        break;
      case Column::Identity:
        if (a.view.identity != b.view.identity) return a.view.identity < b.view.identity;
        break;
      case Column::FirstSeen: break;
    }
    return a.order < b.order;
  };
  // Swapping the arguments reverses the ties too, so in descending order the later first sighting
  // comes first.
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    return query.descending ? less(b, a) : less(a, b);
  });
  std::vector<TagView> views;
  views.reserve(items.size());
  for (auto& item : items) views.push_back(std::move(item.view));
  return views;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string Csv(const std::vector<TagView>& rows) {
  std::string text = "EPC,Reads,First seen,Last seen,Reads/s (last 10 s)\r\n";
  for (const TagView& row : rows) {
    // The C locale's decimal point whatever the user's locale: a comma
    // would split the field.
    char rate[32];
    // to_chars writes no terminating null, so the text is bounded by the end it returns.
    const auto end =
        std::to_chars(rate, rate + sizeof rate, row.readsPerSecond, std::chars_format::fixed, 1)
            .ptr;
    text += CsvField(row.epc) + ',' + std::to_string(row.reads) + ',' +
            CsvField(IsoTime(row.firstSeen)) + ',' + CsvField(IsoTime(row.lastSeen)) + ',' +
            std::string(rate, end) + "\r\n";
  }
  return text;
}

}  // namespace tags
