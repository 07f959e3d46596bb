// SPDX-License-Identifier: Apache-2.0
#pragma once
// The "System setup" controls as plain values, and the parameter block they
// stand for (reader/parameter_fields.h says where each field sits).
#include <array>
#include <string>

#include "reader/parameter_fields.h"
#include "reader/parameters.h"
#include "ui/form_rules/int_text.h"
#include "wire/reply_view.h"

namespace ui::form_rules {

// The values of the "System setup" controls as the window holds them:
// list item indexes (-1 = no selection), check states and edit texts. The
// lists of choices hold them in the table's order.
struct ParameterControls {
  int workMode = -1;    // 0 Command, 1 Timing read, 2 Trigger read
  int outputMode = -1;  // 0 "1-RS232" ... 6 "7-Wiegand34"
  int trigger = -1;     // 0 Close, 1 Low level signal
  int power = -1;       // 0 ... 30
  int fixFreq = -1;     // channel list index 0 ... 199
  std::array<int, 6> hop{-1, -1, -1, -1, -1, -1};
  std::string readInterval, offset, outInterval, pulseWidth, pulsePeriod;
  std::string idInterval;         // the hidden anti-collision period
  bool hopping = false;           // hopping frequency chosen, else fixed frequency
  std::array<bool, 4> antenna{};  // ANT 1 ... ANT 4
  // The reader type radio buttons; at most one is checked.
  bool check6B = false, check6C = false, check6CMulti = false, check6C6B = false;
  bool buzzerOn = true;         // "On" checked, else "Off"
  bool encryptEnabled = false;  // "Enabled" checked, else "Disable"
  std::string password;         // decimal text

  bool operator==(const ParameterControls&) const = default;
};

static_assert(std::tuple_size_v<decltype(ParameterControls::hop)> ==
              reader::Field(reader::Param::HopChannels).count);
static_assert(std::tuple_size_v<decltype(ParameterControls::antenna)> == reader::kAntennaCount);

// The power list's items: "0" up to the field's maximum.
inline constexpr int kPowerItems = reader::Field(reader::Param::Power).max + 1;

// The factory defaults put into the controls; the encryption switch and
// the password are the reader's secret and are kept as they are.
ParameterControls FactoryDefaults(const ParameterControls& current);

// The block the "Save" button sends. The edit texts are converted in the
// order ReadInterval, Offset, OutInterval, PulseWidth, PulsePeriod,
// IDInterval, password; the first one that is not an integer is reported.
Converted<reader::ParameterBlock> EncodeParameterBlock(const ParameterControls& controls);

// The controls set from a block (as reader::ParametersFrom gives it). A
// list value out of range leaves that list without a selection; an unknown
// reader type leaves the multi-tag and 6B-6C buttons as they are in
// `current`.
ParameterControls DecodeParameterBlock(const reader::ParameterBlock& block,
                                       const ParameterControls& current);
// The same from the block in reply positions 6 to 33.
ParameterControls DecodeParameterBlock(wire::ReplyView reply, const ParameterControls& current);

}  // namespace ui::form_rules
