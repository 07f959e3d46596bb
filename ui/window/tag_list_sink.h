// SPDX-License-Identifier: Apache-2.0
#pragma once
// The inventory page's list as a consumer of rounds: one numbered line per
// read, the numbering running on across rounds until "Clear".
#include <cstdint>

#include "reader/round.h"
#include "ui/widgets/batched_list.h"
#include "ui/window/display_text.h"

namespace ui::window {

class TagListSink : public reader::RoundSink {
 public:
  TagListSink(ui::widgets::BatchedList& list, std::int32_t& listed)
      : list_(list), listed_(listed) {}
  bool Take(const reader::Round& round) override {
    for (const reader::RoundTag& tag : round.Tags())
      list_.Append(TagLine(++listed_, tag.record.bytes));
    return true;
  }

 private:
  ui::widgets::BatchedList& list_;
  std::int32_t& listed_;
};

}  // namespace ui::window
