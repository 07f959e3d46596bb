// SPDX-License-Identifier: Apache-2.0
#include "wire/iso_time.h"

#include <cstdio>

namespace wire {

// Splits a time into its UTC day and the time within that day, then prints both with milliseconds.
std::string IsoTime(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  // floor, not a cast: a time before 1970 keeps its own second.
  const auto ms = floor<milliseconds>(at);
  // Flooring keeps the remainder from going negative: 1 ms before 1970 gives 1969-12-31 and
  // 23:59:59.999.
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss time{ms - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace wire
