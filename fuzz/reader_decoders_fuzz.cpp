// Runs every reply decoder over an arbitrary reply buffer, as the result of
// an exchange that got a reply. The first two bytes choose the received
// count and a length for the memory decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/parameters.h"
#include "reader/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint8_t rx[1024] = {};
  const int received = (data[0] << 2) | (data[1] & 3);
  const std::size_t n = size - 2 < sizeof rx ? size - 2 : sizeof rx;
  std::memcpy(rx, data + 2, n);

  exchange::Result r;
  r.outcome = exchange::Outcome::Reply;
  r.buffer = rx;
  r.bufferSize = sizeof rx;
  r.received = received < r.bufferSize ? received : r.bufferSize;

  (void)DecodeIdentity(rx);
  (void)DecodeParameterBlock(rx, ParameterControls{});
  (void)reader::IdentityFrom(r);
  (void)reader::ParametersFrom(r);
  (void)reader::AcceptedFrom(r);
  (void)reader::EpcFrom(r);
  (void)reader::MemoryFrom(r, data[1]);
  (void)reader::InventoryFrom(r);
  (void)DecodeInventory(rx, received);
  return 0;
}
