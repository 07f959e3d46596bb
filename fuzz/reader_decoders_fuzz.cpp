// SPDX-License-Identifier: Apache-2.0
// Runs every reply decoder over arbitrary reply bytes, as the result of an
// exchange that got a reply. The first byte chooses a length for the memory
// decoder; the rest is the reply as it arrived.
#include <cstddef>
#include <cstdint>

#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/session.h"
#include "ui/form_rules/parameter_controls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const wire::ReplyView reply(std::span<const std::uint8_t>(data + 1, size - 1));

  exchange::Result r;
  r.outcome = exchange::Outcome::Reply;
  r.reply = reply;

  (void)reader::DecodeIdentity(reply);
  (void)ui::form_rules::DecodeParameterBlock(reply, ui::form_rules::ParameterControls{});
  (void)reader::IdentityFrom(r);
  (void)reader::ParametersFrom(r);
  (void)reader::AcceptedFrom(r);
  (void)reader::EpcFrom(r);
  (void)reader::MemoryFrom(r, data[0]);
  (void)reader::InventoryFrom(r);
  (void)DecodeInventory(reply);
  return 0;
}
