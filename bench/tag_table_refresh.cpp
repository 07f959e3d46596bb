// SPDX-License-Identifier: Apache-2.0
// The tag table's refresh at many distinct tags: the page (offscreen,
// shown) holds N distinct tags; each round adds one inventory read of three
// records (one of them a new tag) and refreshes, as Poll does every 200 ms.
// Prints the median and p90 of the refresh, in the default order (first
// sighting) and sorted by the read count, which changes with every read.
//
//   tag_table_refresh [distinct=100000,1000000] [rounds=50]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/percentile.h"
#include "ui/tagtable/tag_table_page.h"

using ui::tagtable::TagTablePage;

namespace {

using Clock = std::chrono::steady_clock;

reader::TagRecord Tag(std::uint32_t n) {
  return {{0xE2, 0x80, 0x11, 0x60, static_cast<std::uint8_t>(n >> 24),
           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
           static_cast<std::uint8_t>(n), 0x5A}};
}

void Measure(int distinct, int rounds, ui::tagtable::Column column, bool descending,
             const char* name) {
  TagTablePage page;
  page.resize(600, 400);
  page.show();
  std::vector<reader::TagRecord> batch;
  for (int n = 0; n < distinct; ++n) {
    batch.push_back(Tag(static_cast<std::uint32_t>(n)));
    if (batch.size() == 1000) {
      page.AddReads(batch);
      batch.clear();
    }
  }
  page.AddReads(batch);
  page.Model()->sort(static_cast<int>(column),
                     descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  page.Refresh();
  QApplication::processEvents();
  std::vector<double> ms;
  std::uint32_t next = static_cast<std::uint32_t>(distinct);
  for (int r = 0; r < rounds; ++r) {
    page.AddReads({Tag(next++), Tag(static_cast<std::uint32_t>(r * 7919) % next), Tag(1)});
    const auto start = Clock::now();
    page.Refresh();
    QApplication::processEvents();  // the view's own work on the change, paint included
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("%8d distinct tags, %-26s refresh median %8.3f ms  p90 %8.3f ms\n", distinct, name,
              Percentile(ms, 0.5), Percentile(ms, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
  if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<int> counts = {100000, 1000000};
  if (argc > 1) {
    counts.clear();
    std::stringstream list(argv[1]);
    for (std::string item; std::getline(list, item, ',');)
      counts.push_back(std::atoi(item.c_str()));
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  QApplication app(argc, argv);
  for (int distinct : counts) {
    Measure(distinct, rounds, ui::tagtable::Column::FirstSeen, false, "by first sighting:");
    Measure(distinct, rounds, ui::tagtable::Column::Reads, true, "by reads (most first):");
  }
  return 0;
}
