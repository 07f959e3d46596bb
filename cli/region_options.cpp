// SPDX-License-Identifier: Apache-2.0
#include "cli/region_options.h"

#include <charconv>

#include "cli/exit_codes.h"

namespace cli {
namespace {

// Checks the region and the antenna's figures while the line is parsed, and later holds a
// parameter block against the chosen region's rules. RegionOptions keeps the values as typed;
// Region and Installation convert them on each call with the same functions the checks used.
// GuardRegion belongs between building a block and sending it, and its caller must send only on
// kExitOk.
constexpr double kMostDb = 30;

// The number must use up the whole text: "3.5" is taken, while "3dB", "3,5", "+3" and an empty
// string are refused. Both ends of the range count as inside, so "0" and "30" pass and "-1" and
// "31" do not.
std::optional<double> Decibels(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMostDb)
    return std::nullopt;
  return value;
}

// An empty optional means the text is accepted; otherwise the message is the reason for refusing
// it.
std::optional<std::string> DecibelCheck(const std::string& text) {
  if (Decibels(text)) return std::nullopt;
  return "must be 0 to 30 dB, got '" + text + "'";
}

std::optional<std::string> RegionCheck(const std::string& text) {
  if (reader::FindRegion(text)) return std::nullopt;
  return "must be one of " + reader::RegionIds() + ", got '" + text + "'";
}

std::vector<std::string> RegionWords() {
  std::vector<std::string> words;
  for (const reader::Region& region : reader::Regions()) words.emplace_back(region.id);
  return words;
}

}  // namespace

const reader::Region* RegionOptions::Region() const {
  return region ? reader::FindRegion(*region) : nullptr;
}

// A figure not given counts as 0 dB. The inner value_or covers text that Decibels refuses, which
// the option's own check turns away first.
reader::Installation RegionOptions::Installation() const {
  return {antennaGain ? Decibels(*antennaGain).value_or(0) : 0,
          cableLoss ? Decibels(*cableLoss).value_or(0) : 0};
}

void DeclareRegionOptions(CommandTable& t, CLI::App& app, RegionOptions& o, bool sends) {
  CLI::Option* region =
      t.Text(app, "--region", o.region, "REGION",
             "check every channel and the radiated power against the region's rules: " +
                 reader::RegionIds(),
             RegionCheck);
  t.Suggest(region, RegionWords());
  CLI::Option* gain = t.Text(app, "--antenna-gain", o.antennaGain, "DBI",
                             "the antenna's gain for the radiated power (default 0)", DecibelCheck);
  CLI::Option* loss = t.Text(app, "--cable-loss", o.cableLoss, "DB",
                             "the cable's loss for the radiated power (default 0)", DecibelCheck);
  t.GoesWith(gain, region);
  t.GoesWith(loss, region);
  // Commands that do not send get no override flag, so allowOutside keeps its default of false
  // there.
  if (!sends) return;
  CLI::Option* allow = t.Flag(app, "--allow-outside-region", o.allowOutside,
                              "send values outside the region all the same");
  t.GoesWith(allow, region);
}

int GuardRegion(const Context& c, std::string_view what, const RegionOptions& options,
                const reader::ParameterBlock& block) {
  const reader::Region* region = options.Region();
  // Without --region there is nothing to compare with, and the block may go unchecked.
  if (!region) return kExitOk;
  const std::vector<std::string> outside =
      reader::OutsideRegion(block, *region, options.Installation());
  if (outside.empty()) return kExitOk;
  // Written directly to stderr and not through Note, so the quiet setting does not hide these
  // lines. They appear before the decision, and so also when the override lets the block go.
  for (const std::string& line : outside) c.err() << "uhfctl: " << what << ": " << line << "\n";
  if (options.allowOutside) {
    c.Note(std::string(what) + ": sent outside " + std::string(region->title) +
           " (--allow-outside-region)");
    return kExitOk;
  }
  return c.Error(what,
                 "nothing sent: the values are outside " + std::string(region->title) +
                     " (--allow-outside-region sends them all the same)",
                 kExitUsage);
}

}  // namespace cli
