// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the reader may transmit: regions with their bands, channel centres
// and power limits, mapped onto this reader's channel grid (860.5 MHz +
// 0.5 MHz steps, one fixed channel or six hop channels), and the guard that
// names every value of a parameter block outside a region.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/parameters.h"

namespace reader {

struct FrequencyRange {
  int lowKHz;
  int highKHz;
};

// A limit in milliwatts; 0 where the regulation sets none on that basis,
// or where its figure could not be confirmed (the guard checks none then).
struct PowerLimits {
  int conductedMw = 0;
  int erpMw = 0;
  int eirpMw = 0;
};

struct Region {
  std::string_view id;     // as typed: "eu", "us", "jp"
  std::string_view title;  // "EU 865–868 MHz"
  std::span<const FrequencyRange> bands;
  // The legal channel centres: listed, or first + step·M while inside the
  // band (step 0: listed only). None at all: any frequency whose channel
  // (channelWidthKHz wide) lies wholly inside a band.
  std::span<const int> centresKHz;
  int centreStepKHz = 0;
  int channelWidthKHz = 0;  // 0: not confirmed; the centre only must lie inside
  PowerLimits limits;
  std::string_view source;  // the regulation
  std::string_view note;    // what is not confirmed, or what the grid cannot meet
};

std::span<const Region> Regions();
// By id, case-insensitive; null when unknown.
const Region* FindRegion(std::string_view id);
// "eu, eu-upper, us, …" for messages and help.
std::string RegionIds();

// The grid channel indexes that are legal in the region.
std::vector<int> LegalChannels(const Region& region);

// What a preset sets: fixed on one channel, or hopping over six; empty
// channels when the grid cannot meet the region at all. The note says
// where the grid falls short.
struct RegionPreset {
  bool hopping = false;
  std::vector<int> channels;
  std::string note;
};
RegionPreset PresetFor(const Region& region);
// The preset's frequency fields laid onto a block; false (block unchanged)
// when the preset has no channel.
bool ApplyPreset(const RegionPreset& preset, ParameterBlock& block);

// The antenna and its cable, for the radiated power.
struct Installation {
  double antennaGainDbi = 0;
  double cableLossDb = 0;
};

// Every value of the block outside the region, one line each ("hop
// channel 4 = 869.0 MHz is outside EU 865–868 MHz"); empty when all is
// inside. The power setting is read as dBm conducted.
std::vector<std::string> OutsideRegion(const ParameterBlock& block, const Region& region,
                                       const Installation& installation);

// "867.5 MHz", "920.125 MHz".
std::string MegahertzText(int kHz);

}  // namespace reader
