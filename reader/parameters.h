#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ui/form_rules/int_text.h"
#include "wire/command_frame.h"
#include "wire/reply_view.h"

// The values of the "System setup" controls as the window holds them:
// list item indexes (-1 = no selection), check states and edit texts.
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

using ParameterBlock = std::array<std::uint8_t, wire::kParameterBlockSize>;

// The factory defaults put into the controls; the encryption switch and
// the password are the reader's secret and are kept as they are.
ParameterControls FactoryDefaults(const ParameterControls& current);

// The block the "Save" button sends. The edit texts are converted in the
// order ReadInterval, Offset, OutInterval, PulseWidth, PulsePeriod,
// IDInterval, password; the first one that is not an integer is reported.
Converted<ParameterBlock> EncodeParameterBlock(const ParameterControls& controls);

// 7C A H 81 32 00 checksum: 7 bytes.
CommandFrame BuildParameterRead(std::uint32_t readerAddress);
// 7C A H 81 31 1C, the 28 block bytes, checksum: 35 bytes.
CommandFrame BuildParameterWrite(std::uint32_t readerAddress, const ParameterBlock& block);

// The controls set from a block (as reader::ParametersFrom gives it). A
// list value out of range leaves that list without a selection; an unknown
// reader type leaves the multi-tag and 6B-6C buttons as they are in
// `current`.
ParameterControls DecodeParameterBlock(const ParameterBlock& block,
                                       const ParameterControls& current);
// The same from the block in reply positions 6 to 33.
ParameterControls DecodeParameterBlock(wire::ReplyView reply, const ParameterControls& current);
