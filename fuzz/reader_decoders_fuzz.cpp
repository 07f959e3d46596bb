// Runs every reply decoder over an arbitrary reply buffer. The first two
// bytes choose the received count and a length for the memory decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/parameters.h"
#include "reader/tag_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::uint8_t rx[1024] = {};
  const int received = (data[0] << 2) | (data[1] & 3);
  const std::size_t n = size - 2 < sizeof rx ? size - 2 : sizeof rx;
  std::memcpy(rx, data + 2, n);

  (void)DecodeIdentity(rx);
  (void)DecodeParameterBlock(rx, ParameterControls{});
  (void)ParameterReadSucceeded(rx);
  (void)DecodeEpc(rx);
  (void)DecodeMemory(rx, data[1]);
  std::int32_t listed = 0;
  (void)ListInventoryRecords(rx, received, listed);
  return 0;
}
