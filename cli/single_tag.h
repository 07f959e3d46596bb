// SPDX-License-Identifier: Apache-2.0
#pragma once
// Commands meant for the one tag in the field look first at how many
// answer: a write to "the tag" must not land on whichever of several tags
// the reader happened to reach.
#include <cstddef>
#include <string>
#include <string_view>

#include "cli/context.h"

namespace cli {

struct FieldCount {
  int rc = kExitOk;  // the exit status of a failed inventory (already reported)
  std::size_t tags = 0;
};

// One inventory: how many tags answered it.
FieldCount CountTagsInField(Context& c, std::string_view what);

// "3 tags in the field, leave one".
std::string CrowdText(std::size_t tags);

// Before a read of "the tag": notes on stderr how many answered when more
// than one did. kExitOk, or the reported failure of the inventory.
int NoteCrowdBeforeRead(Context& c, std::string_view what);

}  // namespace cli
