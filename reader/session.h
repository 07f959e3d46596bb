// SPDX-License-Identifier: Apache-2.0
#pragma once
// The reader's operations from plain values to plain records: each builds
// its frame, runs one exchange and decodes the reply. The command-line tool
// runs them on the link, the window on its input-aware exchange runner.
#include <cstdint>
#include <optional>
#include <vector>

#include "link/exchange.h"
#include "reader/identity.h"
#include "reader/inventory.h"
#include "reader/outcome.h"
#include "reader/parameters.h"
#include "reader/tag_bank.h"

namespace reader {

// Decoders of an exchange's result, one per kind of reply. Each applies its
// operation's rule: whether the status byte counts, how long the reply
// must be; the outcome carries the exchange.
Outcome<ReaderIdentity> IdentityFrom(const exchange::Result& r);  // status not examined
Outcome<ParameterBlock> ParametersFrom(const exchange::Result& r);
Outcome<Nothing> AcceptedFrom(const exchange::Result& r);               // status 0x00
Outcome<std::vector<std::uint8_t>> EpcFrom(const exchange::Result& r);  // the 12 EPC bytes
Outcome<std::vector<std::uint8_t>> MemoryFrom(const exchange::Result& r, int lengthBytes);
Outcome<std::vector<TagRecord>> InventoryFrom(const exchange::Result& r);

// Each operation's outcome carries its exchange (see Outcome).
class Session {
 public:
  explicit Session(exchange::Exchanger& link, std::uint32_t address = 0)
      : link_(link), address_(address) {}

  // The bus address every frame but the identification carries.
  void SetAddress(std::uint32_t address) { address_ = address; }
  std::uint32_t Address() const { return address_; }

  Outcome<ReaderIdentity> Identify();
  Outcome<ParameterBlock> ReadParameters();
  Outcome<Nothing> WriteParameters(const ParameterBlock& block);
  Outcome<std::vector<std::uint8_t>> ReadEpc();
  // words 16-bit words from wordAddress of a bank.
  Outcome<std::vector<std::uint8_t>> ReadMemory(Bank bank, int wordAddress, int words);
  Outcome<Nothing> WriteMemory(Bank bank, int wordAddress, const std::vector<std::uint8_t>& data);
  Outcome<std::vector<TagRecord>> Inventory();
  // The reply comes from the old address; frames keep carrying the address
  // of this session until SetAddress.
  Outcome<Nothing> SetBusAddress(std::uint16_t newAddress);
  Outcome<Nothing> Encrypt();

 private:
  exchange::Exchanger& link_;
  std::uint32_t address_;
};

}  // namespace reader
