// SPDX-License-Identifier: Apache-2.0
#include "cli/in_process_reader.h"

#include <algorithm>

#include "port/loopback.h"
#include "sim/virtual_reader.h"

namespace cli {

InProcessReader::InProcessReader() = default;
InProcessReader::~InProcessReader() = default;  // stops the reader

// Loopback names already served are left alone, so this object then owns no reader and its
// destructor stops nothing. One started here lives only as long as the object does.
bool InProcessReader::EnsureServing(const std::string& name) {
  const auto served = port::LoopbackNames();
  if (std::find(served.begin(), served.end(), name) != served.end()) return true;
  sim::Options options;
  options.paced = false;
  reader_ = std::make_unique<sim::VirtualReader>(options);
  return reader_->StartInProcess(name);
}

}  // namespace cli
