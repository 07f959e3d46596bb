// SPDX-License-Identifier: Apache-2.0
#include "reader/regions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "reader/channel_table.h"
#include "reader/parameter_fields.h"

namespace reader {
namespace {

// clang-format off
// EU lower band. ETSI EN 302 208 and Commission Implementing Decision (EU)
// 2018/1538 (RFID in 865–868 MHz): four 200 kHz channels, 2 W ERP.
constexpr FrequencyRange kEuLower[] = {{865'000, 868'000}};
// The reader's grid holds multiples of 500 kHz, so of these only 867'500 is met: 860'500 + 14 ·
// 500. One legal channel is too few to hop over, so PresetFor gives a fixed channel here.
constexpr int kEuLowerCentres[] = {865'700, 866'300, 866'900, 867'500};
// EU upper band, opened by country (ECC/DEC/(22)01, EN 302 208 v3.x):
// 915–921 MHz, three 400 kHz channels, 4 W ERP.
constexpr FrequencyRange kEuUpper[] = {{915'000, 921'000}};
// Only 917'500 is a multiple of 500 kHz, at grid index 114, so this region also gets a fixed
// channel.
constexpr int kEuUpperCentres[] = {916'300, 917'500, 918'700};
// United States, 47 CFR 15.247: 902–928 MHz frequency hopping, 20 dB
// bandwidth at most 500 kHz; 1 W conducted with at least 50 hop channels;
// 6 dBi antenna without reduction, so 4 W EIRP.
constexpr FrequencyRange kUs[] = {{902'000, 928'000}};
// China, MIIT notice on 800/900 MHz RFID (2007; No. (2024) 76 keeps the
// band): 920–925 MHz, centres 920.125 + 0.25·M MHz, 250 kHz, 2 W ERP
// (920.5–924.5 MHz; 100 mW ERP at the band's edges).
constexpr FrequencyRange kChina[] = {{920'000, 925'000}};
// A single entry, because it starts a series whose 250 kHz step stands in kRegions. The centres
// leave a remainder of 125 or 375 when divided by 500, so no grid channel matches and
// LegalChannels returns an empty list.
constexpr int kChinaFirstCentre[] = {920'125};
// Japan, ARIB STD-T106 (licensed or registered, 1 W): 916.7–920.9 MHz,
// four 200 kHz channels 1.2 MHz apart.
constexpr FrequencyRange kJapan[] = {{916'700, 920'900}};
// A listed set with step 0. 918'000 is the one entry that is a multiple of 500 kHz.
constexpr int kJapanCentres[] = {916'800, 918'000, 919'200, 920'400};
// Japan, low power without application: 916–928 MHz, unit channels
// 916.0 + 0.2·n MHz.
constexpr FrequencyRange kJapanLow[] = {{916'000, 928'000}};
// The series starts on the band edge, so its first centre fails InsideBand: with a 200 kHz
// channel, 916'000 reaches down to 915'900. The steps of 200 and the grid's 500 meet once per 1000
// kHz, first at 917'000.
constexpr int kJapanLowFirst[] = {916'000};
// Korea: 917–921 MHz.
constexpr FrequencyRange kKorea[] = {{917'000, 921'000}};
// India, G.S.R. 168(E) of 11 March 2005: 865–867 MHz, 1 W transmitter
// power, 4 W ERP, 200 kHz carrier bandwidth.
constexpr FrequencyRange kIndia[] = {{865'000, 867'000}};
// Australia, LIPD Class Licence 2015: RFID in 920–926 MHz.
constexpr FrequencyRange kAustralia[] = {{920'000, 926'000}};
// Brazil, Anatel: 902–907.5 and 915–928 MHz.
constexpr FrequencyRange kBrazil[] = {{902'000, 907'500}, {915'000, 928'000}};

// The entries are positional and follow the member order of Region. The braces for the limits read
// conducted, ERP, EIRP in milliwatts, so {0, 2000, 0} is 2 W ERP alone. Ids must be lower case,
// because FindRegion lowers only the text it is given.
const Region kRegions[] = {
  {"eu", "EU 865–868 MHz", kEuLower, kEuLowerCentres, 0, 200, {0, 2000, 0},
   "ETSI EN 302 208; Implementing Decision (EU) 2018/1538",
   "only 867.5 MHz of the four channel centres lies on the reader's grid"},
  {"eu-upper", "EU 915–921 MHz", kEuUpper, kEuUpperCentres, 0, 400, {0, 4000, 0},
   "ETSI EN 302 208 v3; ECC/DEC/(22)01 (where the country opens the band)",
   "only 917.5 MHz of the three channel centres lies on the reader's grid"},
  {"us", "US 902–928 MHz", kUs, {}, 0, 500, {1000, 0, 4000},
   "47 CFR 15.247 (a)(1)(i), (b)(2), (b)(4)",
   "the rules ask for at least 50 hop channels; the block holds six, and the reader's own hop table is unknown"},
  {"cn", "China 920–925 MHz", kChina, kChinaFirstCentre, 250, 250, {0, 2000, 0},
   "MIIT notice on 800/900 MHz RFID (2007), No. (2024) 76",
   "no point of the reader's 0.5 MHz grid is a channel centre (920.125 + 0.25·M MHz); 2 W ERP holds in 920.5–924.5 MHz only"},
  {"jp", "Japan 916.7–920.9 MHz, 1 W", kJapan, kJapanCentres, 0, 200, {1000, 0, 0},
   "ARIB STD-T106",
   "only 918.0 MHz of the four channel centres lies on the reader's grid"},
  {"jp-low", "Japan 916–928 MHz, low power", kJapanLow, kJapanLowFirst, 200, 200, {},
   "ARIB STD-T108",
   "the power limit (250 mW is cited) could not be confirmed against the standard's text: not checked"},
  {"kr", "Korea 917–921 MHz", kKorea, {}, 0, 0, {},
   "KCC notice (2008)",
   "channel centres and power limit not confirmed: frequencies only are checked"},
  {"in", "India 865–867 MHz", kIndia, {}, 0, 200, {1000, 4000, 0},
   "G.S.R. 168(E), 11 March 2005", ""},
  {"au", "Australia 920–926 MHz", kAustralia, {}, 0, 0, {},
   "LIPD Class Licence 2015",
   "channel width and power limit (4 W EIRP is cited) not confirmed: frequencies only are checked"},
  {"br", "Brazil 902–907.5, 915–928 MHz", kBrazil, {}, 0, 0, {},
   "Anatel",
   "channel width and power limit not confirmed: frequencies only are checked"},
};
// clang-format on

bool InsideBand(const Region& region, int kHz) {
  // The whole channel must fit, not just its centre. At 200 kHz width, half is 100, so 865'000 in
  // the 865'000 to 868'000 band fails because its channel starts at 864'900. A width of 0 makes
  // half 0, which tests the centre alone.
  const int half = region.channelWidthKHz / 2;
  return std::any_of(region.bands.begin(), region.bands.end(), [&](const FrequencyRange& band) {
    // Both edges count as inside, and the channel must fit into one band; it may not straddle the
    // gap between two.
    return kHz - half >= band.lowKHz && kHz + half <= band.highKHz;
  });
}

// Chooses among three kinds of region: no centres given, a plain list, or a first centre with a
// step.
bool IsCentre(const Region& region, int kHz) {
  // Without centres, a frequency counts when its channel fits into a band. In the US region,
  // 902'500 passes with 902'250 to 902'750, while 902'000 does not.
  if (region.centresKHz.empty()) return InsideBand(region, kHz);
  // Listed centres are taken as they stand, without a band test. This case must come before the
  // modulo below, which would divide by 0.
  if (region.centreStepKHz == 0)
    return std::find(region.centresKHz.begin(), region.centresKHz.end(), kHz) !=
           region.centresKHz.end();
  const int first = region.centresKHz.front();
  // For jp-low, 917'000 lies 1000 above the first centre and 1000 % 200 is 0, so it is a centre;
  // 917'500 leaves 100 and is not. The lower bound is needed in the arithmetic because a negative
  // difference can also leave 0, as 915'800 does with -200. InsideBand ends the series at the top.
  return kHz >= first && (kHz - first) % region.centreStepKHz == 0 && InsideBand(region, kHz);
}

std::string Decimal(double value, int decimals) {
  char text[32];
  // to_chars writes no terminating zero, so the string is cut at the returned end pointer. It also
  // ignores the locale, which keeps the decimal point a point.
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

// 1000 mW gives 30 dBm and 4000 mW about 36.02 dBm. The argument must be above 0, since the
// logarithm of 0 is minus infinity; OutsideRegion skips such limits before it calls this.
double Dbm(int milliwatts) { return 10.0 * std::log10(static_cast<double>(milliwatts)); }

// Whole watts are written as such, 4000 as "4 W"; anything else stays in milliwatts, 250 as "250
// mW".
std::string WattText(int milliwatts) {
  return milliwatts % 1000 == 0 ? std::to_string(milliwatts / 1000) + " W"
                                : std::to_string(milliwatts) + " mW";
}

// A level in dBm with its power, "35.0 dBm (3.16 W)".
std::string LevelText(double dbm) {
  // The power of ten gives milliwatts, hence the division: 35 dBm is about 3162 mW, or 3.16 W.
  // Below 1 W a third decimal keeps small powers readable, so 20 dBm shows 0.100 W.
  const double watts = std::pow(10.0, dbm / 10.0) / 1000.0;
  return Decimal(dbm, 1) + " dBm (" + Decimal(watts, watts < 1 ? 3 : 2) + " W)";
}

}  // namespace

// The span points into the static table, so it and the pointers from FindRegion stay valid without
// an owner.
std::span<const Region> Regions() { return kRegions; }

const Region* FindRegion(std::string_view id) {
  for (const Region& region : kRegions) {
    // Equal sizes are a precondition of the comparison below, which takes no end for region.id and
    // would read past a shorter one.
    if (region.id.size() != id.size()) continue;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for non-ASCII input.
    if (std::equal(id.begin(), id.end(), region.id.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return &region;
  }
  return nullptr;
}

std::string RegionIds() {
  std::string ids;
  for (const Region& region : kRegions) ids += (ids.empty() ? "" : ", ") + std::string(region.id);
  return ids;
}

std::string MegahertzText(int kHz) {
  std::string text = std::to_string(kHz / 1000) + ".";
  // Adding 1000 keeps the leading zeros of the fraction: 5 becomes 1005 and then "005". The loop
  // drops trailing zeros but leaves one digit, so 867'000 reads "867.0 MHz" and 920'125 reads
  // "920.125 MHz".
  std::string fraction = std::to_string(1000 + kHz % 1000).substr(1);
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  return text + fraction + " MHz";
}

// The indexes come out in ascending order, and PresetFor relies on that for its middle, lowest and
// highest channel.
std::vector<int> LegalChannels(const Region& region) {
  std::vector<int> channels;
  for (int k = 0; k < kChannelCount; ++k)
    if (IsCentre(region, ChannelKHz(k))) channels.push_back(k);
  return channels;
}

// The note is set before any return, so a preset without channels still explains why.
RegionPreset PresetFor(const Region& region) {
  RegionPreset preset;
  preset.note = std::string(region.note);
  const std::vector<int> legal = LegalChannels(region);
  const int slots = Field(Param::HopChannels).count;
  if (legal.empty()) return preset;
  // India has three legal channels, 865.5, 866.0 and 866.5 MHz; 3 / 2 is 1, which picks 866.0 MHz.
  if (static_cast<int>(legal.size()) < slots) {
    // Too few for six different hop channels: the middle one, fixed.
    preset.channels = {legal[legal.size() / 2]};
    return preset;
  }
  // Six spread evenly over the legal ones, from the lowest to the highest.
  preset.hopping = true;
  // Multiplying before dividing spreads the rounding. With nine legal channels and six slots, last
  // is 8 and the positions are 0, 1, 3, 4, 6 and 8. The picks differ from each other because there
  // are at least as many legal channels as slots.
  const std::size_t last = legal.size() - 1;
  for (int i = 0; i < slots; ++i)
    preset.channels.push_back(legal[last * static_cast<std::size_t>(i) / (slots - 1)]);
  return preset;
}

// Touches only the frequency mode and the channels that belong to it. The power and the other
// fields keep the values the block came with.
bool ApplyPreset(const RegionPreset& preset, ParameterBlock& block) {
  if (preset.channels.empty()) return false;
  if (preset.hopping) {
    SetFieldValue(block, Field(Param::FrequencyMode), kFrequencyHopping);
    for (std::size_t i = 0; i < preset.channels.size(); ++i)
      SetFieldValue(block, Field(Param::HopChannels), preset.channels[i], static_cast<int>(i));
  } else {
    // The hop channels stay as they were; OutsideRegion does not look at them in fixed mode.
    SetFieldValue(block, Field(Param::FrequencyMode), kFrequencyFixed);
    SetFieldValue(block, Field(Param::FixedChannel), preset.channels.front());
  }
  return true;
}

std::vector<std::string> OutsideRegion(const ParameterBlock& block, const Region& region,
                                       const Installation& installation) {
  std::vector<std::string> found;
  // Adds at most one line per channel. An index off the grid has no frequency to compare, so it is
  // reported first and the other tests are skipped.
  const auto check = [&](const std::string& what, int index) {
    if (index < 0 || index >= kChannelCount) {
      found.push_back(what + " = index " + std::to_string(index) +
                      " is not a channel of the reader");
      return;
    }
    const int kHz = ChannelKHz(index);
    const std::string text = what + " = " + MegahertzText(kHz);
    // The band is tested before the centre, so a channel that fails both is reported as outside
    // the band.
    if (!InsideBand(region, kHz))
      found.push_back(text + " is outside " + std::string(region.title));
    else if (!IsCentre(region, kHz))
      found.push_back(text + " is not a channel centre of " + std::string(region.title));
  };
  // Only the fixed mode is singled out; another mode value is checked as hopping.
  if (FieldValue(block, Param::FrequencyMode) == kFrequencyFixed) {
    check("fixed channel", FieldValue(block, Param::FixedChannel));
  } else {
    const ParameterField& hops = Field(Param::HopChannels);
    for (int i = 0; i < hops.count; ++i)
      check("hop channel " + std::to_string(i + 1), FieldValue(block, hops, i));
  }

  const double conducted = FieldValue(block, Param::Power);
  // Gain adds and loss subtracts in decibels: 30 dBm with 6 dBi and 1 dB of cable loss gives 35
  // dBm EIRP.
  const double eirp = conducted + installation.antennaGainDbi - installation.cableLossDb;
  // ERP is referred to a half-wave dipole, whose gain is 2.15 dBi, so 35 dBm EIRP is 32.85 dBm
  // ERP.
  const double erp = eirp - 2.15;
  const std::string setting = "power " + std::to_string(static_cast<int>(conducted)) + " dBm";
  const std::string chain = " with " + Decimal(installation.antennaGainDbi, 1) +
                            " dBi antenna gain and " + Decimal(installation.cableLossDb, 1) +
                            " dB cable loss";
  const auto over = [&](double level, int limitMw, const char* basis, const std::string& how) {
    // A limit of 0 means no check. The small margin absorbs rounding in the logarithm, so a level
    // exactly at its limit passes.
    if (limitMw <= 0 || level <= Dbm(limitMw) + 1e-9) return;
    found.push_back(setting + how + " gives " + LevelText(level) + " " + basis + ", over the " +
                    WattText(limitMw) + " " + basis + " of " + std::string(region.title));
  };
  // Each basis is judged by itself, so one power setting can yield several lines. The conducted
  // level does not depend on the antenna or cable, so its line leaves them out.
  over(conducted, region.limits.conductedMw, "conducted", "");
  over(eirp, region.limits.eirpMw, "EIRP", chain);
  over(erp, region.limits.erpMw, "ERP", chain);
  return found;
}

}  // namespace reader
