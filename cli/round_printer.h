// SPDX-License-Identifier: Apache-2.0
#pragma once
// inventory's lines on stdout as a consumer of rounds: one line per read,
// as text, CSV or JSON.
#include <ostream>

#include "reader/round.h"

namespace cli {

enum class InventoryFormat { Text, Csv, Json };

class RoundPrinter : public reader::RoundSink {
 public:
  RoundPrinter(std::ostream& out, InventoryFormat format) : out_(out), format_(format) {}
  // The lines are written; whether they got anywhere the loop learns when
  // it flushes.
  bool Take(const reader::Round& round) override;

 private:
  std::ostream& out_;
  InventoryFormat format_;
};

}  // namespace cli
