// SPDX-License-Identifier: Apache-2.0
#pragma once
// --region and the antenna's figures: what a parameter block is checked
// against before params set/defaults send it, and what params check audits.
#include <optional>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "reader/regions.h"

namespace cli {

struct RegionOptions {
  std::optional<std::string> region, antennaGain, cableLoss;
  bool allowOutside = false;

  // The region chosen (null: none) and the antenna's figures.
  const reader::Region* Region() const;
  reader::Installation Installation() const;
};

// Declares --region, --antenna-gain and --cable-loss (and, for commands
// that send, --allow-outside-region) on app, bound to options.
void DeclareRegionOptions(CommandTable& table, CLI::App& app, RegionOptions& options, bool sends);

// Before a block is sent: every value outside the region said on stderr,
// and kExitUsage (nothing sent) unless the options allow it; kExitOk when
// the block may go.
int GuardRegion(const Context& c, std::string_view what, const RegionOptions& options,
                const reader::ParameterBlock& block);

}  // namespace cli
