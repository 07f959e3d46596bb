// SPDX-License-Identifier: Apache-2.0
#include "cli/single_tag.h"

namespace cli {

// Counts the tags that answer one inventory and warns before a read when several did. A failed
// inventory is reported here, so callers just return its rc; no tag at all passes without a note.
FieldCount CountTagsInField(Context& c, std::string_view what) {
  const auto field = c.session->Inventory();
  if (!field.ok()) return {c.Fail(what, field), 0};
  return {kExitOk, field.value.size()};
}

std::string CrowdText(std::size_t tags) {
  return std::to_string(tags) + " tags in the field, leave one";
}

int NoteCrowdBeforeRead(Context& c, std::string_view what) {
  const FieldCount field = CountTagsInField(c, what);
  if (field.rc != kExitOk) return field.rc;
  if (field.tags > 1)
    c.Note(std::string(what) + ": " + std::to_string(field.tags) +
           " tags answered; this is whichever the reader reached");
  return kExitOk;
}

}  // namespace cli
