// SPDX-License-Identifier: Apache-2.0
#pragma once
// The figures every benchmark prints: a percentile of its samples.
#include <algorithm>
#include <cstddef>
#include <vector>

// The sample at fraction p (0.5: the median) of the sorted samples; 0 for none.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i =
      std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}
