// SPDX-License-Identifier: Apache-2.0
#pragma once
// The reader's 28-byte parameter block field by field, in block order: the
// one description of where each setting sits, how its bytes hold it, what
// it may be and what the reader leaves the factory with. The window's
// controls, uhfctl's KEY=VALUE and JSON forms and the frame log's words are
// all read off this table.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "reader/channel_table.h"
#include "reader/parameters.h"
#include "wire/frame.h"

namespace reader {

// How a field's bytes hold its value.
enum class FieldKind {
  Number,    // a count, big-endian over its bytes; value = bytes + offset
  Choice,    // a byte, one of the field's choices (a reader may hold another)
  Switch,    // a byte: 0 off, anything else on
  Antennas,  // a byte, bit i for antenna i + 1
  Channel,   // one channel index (reader/channel_table.h) per byte
  Fixed,     // bytes with no setting: always sent as they leave the factory
};

struct FieldChoice {
  std::string_view name;  // as scripts write it: "timing"
  std::uint8_t byte;
};

// Picks one field out of the table; in block order.
enum class Param {
  Power,
  FrequencyMode,
  FixedChannel,
  HopChannels,
  WorkMode,
  ReadInterval,
  Trigger,
  Output,
  WiegandStartByte,
  WiegandInterval,
  WiegandPulseWidth,
  WiegandPulsePeriod,
  Antennas,
  ReaderType,
  AntiCollision,
  Buzzer,
  Reserved21,
  Encryption,
  Password,
  Reserved27,
};

inline constexpr int kMaxFieldValues = 6;  // the hopping channels
inline constexpr int kAntennaCount = 4;

struct ParameterField {
  Param id;
  std::string_view name;  // as scripts write it: "power", "work_mode"; empty for Fixed
  FieldKind kind;
  int position;  // first block byte
  int size;      // block bytes covered
  int count;     // values held (size / count bytes each)
  int min, max;  // each value's range
  int offset;    // Number: value = bytes + offset
  std::span<const FieldChoice> choices;
  // The factory values (count of them).
  std::array<int, kMaxFieldValues> factory;
  bool readersOwn;  // the factory defaults leave it as the reader has it
  bool secret;      // shown only when asked to

  constexpr int width() const { return size / count; }  // bytes per value
};

// The choices' bytes, for code that means one of them.
inline constexpr std::uint8_t kFrequencyFixed = 0x00, kFrequencyHopping = 0x01;
inline constexpr std::uint8_t kWorkCommand = 0x01, kWorkTiming = 0x02, kWorkTrigger = 0x03;
inline constexpr std::uint8_t kTriggerClose = 0x00, kTriggerLowLevel = 0x02;
inline constexpr std::uint8_t kType6B = 0x01, kType6C = 0x10, kType6CMulti = 0x20, kType6C6B = 0x11;

// clang-format off
inline constexpr FieldChoice kFrequencyModes[] = {{"fixed", kFrequencyFixed},
                                                  {"hopping", kFrequencyHopping}};
inline constexpr FieldChoice kWorkModes[] = {{"command", kWorkCommand}, {"timing", kWorkTiming},
                                             {"trigger", kWorkTrigger}};
inline constexpr FieldChoice kTriggers[] = {{"close", kTriggerClose},
                                            {"low-level", kTriggerLowLevel}};
inline constexpr FieldChoice kOutputs[] = {{"rs232", 1}, {"rs485", 2}, {"tcpip", 3}, {"canbus", 4},
                                           {"syris", 5}, {"wiegand26", 6}, {"wiegand34", 7}};
inline constexpr FieldChoice kReaderTypes[] = {{"6b", kType6B}, {"epc-single", kType6C},
                                               {"epc-multi", kType6CMulti}, {"6b-6c", kType6C6B}};

// The trace masks the password where the frame facts put it.
inline constexpr int kPasswordInBlock = wire::kPasswordPosition - wire::kParameterBlockPosition;
inline constexpr int kLastChannel = kChannelCount - 1;

inline constexpr ParameterField kParameterFields[] = {
//  id                         name                          kind                position size count min max  offset choices          factory                     own    secret
  {Param::Power,              "power",                      FieldKind::Number,   0,  1, 1, 0, 30,          0, {},              {30},                       false, false},
  {Param::FrequencyMode,      "frequency_mode",             FieldKind::Choice,   1,  1, 1, 0, 255,         0, kFrequencyModes, {kFrequencyHopping},        false, false},
  {Param::FixedChannel,       "fixed_channel_mhz",          FieldKind::Channel,  2,  1, 1, 0, kLastChannel, 0, {},             {110},                      false, false},
  {Param::HopChannels,        "hop_channels_mhz",           FieldKind::Channel,  3,  6, 6, 0, kLastChannel, 0, {},             {84, 93, 102, 110, 119, 130}, false, false},
  {Param::WorkMode,           "work_mode",                  FieldKind::Choice,   9,  1, 1, 0, 255,         0, kWorkModes,      {kWorkTiming},              false, false},
  {Param::ReadInterval,       "read_interval_ms",           FieldKind::Number,  10,  1, 1, 0, 255,         0, {},              {10},                       false, false},
  {Param::Trigger,            "trigger",                    FieldKind::Choice,  11,  1, 1, 0, 255,         0, kTriggers,       {kTriggerClose},            false, false},
  {Param::Output,             "output",                     FieldKind::Choice,  12,  1, 1, 0, 255,         0, kOutputs,        {6},                        false, false},
  {Param::WiegandStartByte,   "wiegand_start_byte",         FieldKind::Number,  13,  1, 1, 1, 256,         1, {},              {1},                        false, false},
  {Param::WiegandInterval,    "wiegand_interval_10ms",      FieldKind::Number,  14,  1, 1, 0, 255,         0, {},              {30},                       false, false},
  {Param::WiegandPulseWidth,  "wiegand_pulse_width_10us",   FieldKind::Number,  15,  1, 1, 0, 255,         0, {},              {10},                       false, false},
  {Param::WiegandPulsePeriod, "wiegand_pulse_period_100us", FieldKind::Number,  16,  1, 1, 0, 255,         0, {},              {15},                       false, false},
  {Param::Antennas,           "antennas",                   FieldKind::Antennas, 17, 1, 1, 0, 15,          0, {},              {0x01},                     false, false},
  {Param::ReaderType,         "reader_type",                FieldKind::Choice,  18,  1, 1, 0, 255,         0, kReaderTypes,    {kType6C},                  false, false},
  {Param::AntiCollision,      "anti_collision_s",           FieldKind::Number,  19,  1, 1, 0, 255,         0, {},              {1},                        false, false},
  {Param::Buzzer,             "buzzer",                     FieldKind::Switch,  20,  1, 1, 0, 1,           0, {},              {1},                        false, false},
  {Param::Reserved21,         "",                           FieldKind::Fixed,   21,  3, 3, 0, 255,         0, {},              {0x02, 0x00, 0x02},         false, false},
  {Param::Encryption,         "encryption",                 FieldKind::Switch,  24,  1, 1, 0, 1,           0, {},              {0},                        true,  false},
  {Param::Password,           "password",                   FieldKind::Number,  kPasswordInBlock, 2, 1, 0, 65535, 0, {},    {9427},                     true,  true},
  {Param::Reserved27,         "",                           FieldKind::Fixed,   27,  1, 1, 0, 255,         0, {},              {0x20},                     false, false},
};
// clang-format on

// The table covers the block byte by byte, in order, and Param names its rows.
constexpr bool CoversTheBlock() {
  int next = 0;
  int row = 0;
  for (const ParameterField& f : kParameterFields) {
    if (f.position != next || static_cast<int>(f.id) != row++ || f.count < 1 ||
        f.size % f.count != 0 || f.count > kMaxFieldValues)
      return false;
    next += f.size;
  }
  return next == wire::kParameterBlockSize;
}
static_assert(CoversTheBlock());

constexpr const ParameterField& Field(Param id) { return kParameterFields[static_cast<int>(id)]; }

// The field a script names; null for a name no field has.
const ParameterField* FindParameterField(std::string_view name);

// The field's i-th value in the block: its bytes big-endian, plus the
// offset; a switch gives 1 for on and 0 for off.
int FieldValue(const ParameterBlock& block, const ParameterField& field, int i = 0);
inline int FieldValue(const ParameterBlock& block, Param id, int i = 0) {
  return FieldValue(block, Field(id), i);
}
// Puts a value in [min, max] into the field's bytes.
void SetFieldValue(ParameterBlock& block, const ParameterField& field, int value, int i = 0);
// Whether two blocks agree on every byte the field covers.
bool FieldEqual(const ParameterField& field, const ParameterBlock& a, const ParameterBlock& b);

// The index of the choice with this byte; -1 for a byte no choice has.
int ChoiceIndex(const ParameterField& field, std::uint8_t byte);

// The block as the reader leaves the factory (password 9427, encryption off).
ParameterBlock FactoryBlock();
// The factory block with the reader's own fields (the encryption switch and
// the password) taken from `current`.
ParameterBlock FactoryBlockOver(const ParameterBlock& current);

}  // namespace reader
