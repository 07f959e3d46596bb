// SPDX-License-Identifier: Apache-2.0
// The COM names' grammar, the same on every platform.
#include <cctype>

#include "port/com_names.h"

namespace port {

std::optional<int> ComNumber(const std::string& name) {
  if (name.size() < 4) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

}  // namespace port
