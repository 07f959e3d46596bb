// SPDX-License-Identifier: Apache-2.0
#include "ui/form_rules/parameter_controls.h"

#include <iterator>
#include <variant>

namespace ui::form_rules {

namespace {

using reader::Field;
using reader::Param;

// The reader type radio buttons in the order of the field's choices.
constexpr bool ParameterControls::*kTypeButtons[] = {
    &ParameterControls::check6B, &ParameterControls::check6C, &ParameterControls::check6CMulti,
    &ParameterControls::check6C6B};
static_assert(std::size(kTypeButtons) == std::size(reader::kReaderTypes) &&
              reader::kReaderTypes[0].byte == reader::kType6B &&
              reader::kReaderTypes[1].byte == reader::kType6C &&
              reader::kReaderTypes[2].byte == reader::kType6CMulti &&
              reader::kReaderTypes[3].byte == reader::kType6C6B);

// Every number goes into its byte as its low 8 bits.
std::uint8_t Low8(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A list of one byte per item, item 0 for byte 0: out of range leaves no
// selection.
int ListIndex(int byte, Param id) { return byte <= Field(id).max ? byte : -1; }

// A choice's byte from its list index; no selection sends 0.
std::uint8_t ChoiceByte(int index, Param id) {
  const auto& choices = Field(id).choices;
  return index >= 0 && index < static_cast<int>(choices.size()) ? choices[index].byte : 0;
}

// The block byte of a one-byte field.
std::uint8_t& Byte(reader::ParameterBlock& b, Param id) { return b[Field(id).position]; }
std::uint8_t Byte(const reader::ParameterBlock& b, Param id) { return b[Field(id).position]; }

// Checks one reader type button; the buttons are exclusive.
void CheckReaderType(ParameterControls& c, bool ParameterControls::*button) {
  for (auto each : kTypeButtons) c.*each = false;
  c.*button = true;
}

}  // namespace

ParameterControls FactoryDefaults(const ParameterControls& current) {
  ParameterControls d = DecodeParameterBlock(reader::FactoryBlock(), current);
  d.encryptEnabled = current.encryptEnabled;
  d.password = current.password;
  return d;
}

Converted<reader::ParameterBlock> EncodeParameterBlock(const ParameterControls& c) {
  // Converted in the page's order, so the first field that fails is the one
  // named (and the password, converted last, is masked only when it failed).
  const std::string* texts[] = {&c.readInterval, &c.offset,     &c.outInterval, &c.pulseWidth,
                                &c.pulsePeriod,  &c.idInterval, &c.password};
  std::array<std::int32_t, std::size(texts)> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    Converted<std::int32_t> v = FieldToInt(*texts[i]);
    if (auto* error = std::get_if<ConversionError>(&v)) return *error;
    values[i] = std::get<std::int32_t>(v);
  }
  const auto [readInterval, offset, outInterval, pulseWidth, pulsePeriod, idInterval, password] =
      values;

  // The bytes of no setting as they leave the factory.
  reader::ParameterBlock b{};
  const reader::ParameterBlock factory = reader::FactoryBlock();
  for (const auto& f : reader::kParameterFields)
    if (f.kind == reader::FieldKind::Fixed)
      for (int i = f.position; i < f.position + f.size; ++i) b[i] = factory[i];

  Byte(b, Param::Power) = Low8(c.power);
  Byte(b, Param::FrequencyMode) = c.hopping ? reader::kFrequencyHopping : reader::kFrequencyFixed;
  Byte(b, Param::FixedChannel) = Low8(c.fixFreq);
  for (std::size_t i = 0; i < c.hop.size(); ++i)
    b[Field(Param::HopChannels).position + i] = Low8(c.hop[i]);
  Byte(b, Param::WorkMode) = ChoiceByte(c.workMode, Param::WorkMode);
  Byte(b, Param::ReadInterval) = Low8(readInterval);
  // Any selection past "Close" is the low-level trigger.
  Byte(b, Param::Trigger) = c.trigger > 0 ? reader::kTriggerLowLevel : reader::kTriggerClose;
  Byte(b, Param::Output) = ChoiceByte(c.outputMode, Param::Output);
  // The reader counts the start byte from 0; 64 bits so that the lowest
  // 32-bit value typed still has the offset taken off without overflowing.
  Byte(b, Param::WiegandStartByte) =
      Low8(std::int64_t{offset} - Field(Param::WiegandStartByte).offset);
  Byte(b, Param::WiegandInterval) = Low8(outInterval);
  Byte(b, Param::WiegandPulseWidth) = Low8(pulseWidth);
  Byte(b, Param::WiegandPulsePeriod) = Low8(pulsePeriod);
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < c.antenna.size(); ++i)
    if (c.antenna[i]) mask |= static_cast<std::uint8_t>(1u << i);
  Byte(b, Param::Antennas) = mask;
  std::uint8_t type = 0x00;  // no button checked
  for (std::size_t i = std::size(kTypeButtons); i-- > 0;)
    if (c.*kTypeButtons[i]) type = reader::kReaderTypes[i].byte;
  Byte(b, Param::ReaderType) = type;
  Byte(b, Param::AntiCollision) = Low8(idInterval);
  Byte(b, Param::Buzzer) = c.buzzerOn ? 1 : 0;
  Byte(b, Param::Encryption) = c.encryptEnabled ? 1 : 0;
  // Big-endian 16 bits for 0 ... 65535; / and % truncate toward zero.
  const int pw = Field(Param::Password).position;
  b[pw] = Low8(password / 256);
  b[pw + 1] = Low8(password % 256);
  return b;
}

ParameterControls DecodeParameterBlock(wire::ReplyView reply, const ParameterControls& current) {
  reader::ParameterBlock block;
  for (int i = 0; i < wire::kParameterBlockSize; ++i)
    block[i] = reply.At(wire::kParameterBlockPosition + i);
  return DecodeParameterBlock(block, current);
}

ParameterControls DecodeParameterBlock(const reader::ParameterBlock& b,
                                       const ParameterControls& current) {
  ParameterControls c = current;
  c.power = ListIndex(Byte(b, Param::Power), Param::Power);
  c.hopping = Byte(b, Param::FrequencyMode) != reader::kFrequencyFixed;
  c.fixFreq = ListIndex(Byte(b, Param::FixedChannel), Param::FixedChannel);
  for (std::size_t i = 0; i < c.hop.size(); ++i)
    c.hop[i] = ListIndex(b[Field(Param::HopChannels).position + i], Param::HopChannels);
  c.workMode = reader::ChoiceIndex(Field(Param::WorkMode), Byte(b, Param::WorkMode));
  c.readInterval = std::to_string(Byte(b, Param::ReadInterval));
  c.trigger = Byte(b, Param::Trigger) != reader::kTriggerClose ? 1 : 0;
  c.outputMode = reader::ChoiceIndex(Field(Param::Output), Byte(b, Param::Output));
  c.offset = std::to_string(reader::FieldValue(b, Param::WiegandStartByte));
  c.outInterval = std::to_string(Byte(b, Param::WiegandInterval));
  c.pulseWidth = std::to_string(Byte(b, Param::WiegandPulseWidth));
  c.pulsePeriod = std::to_string(Byte(b, Param::WiegandPulsePeriod));
  for (std::size_t i = 0; i < c.antenna.size(); ++i)
    c.antenna[i] = (Byte(b, Param::Antennas) >> i) & 1;
  // 6B and 6C are always cleared; an unknown type checks nothing more.
  c.check6B = c.check6C = false;
  const int type = reader::ChoiceIndex(Field(Param::ReaderType), Byte(b, Param::ReaderType));
  if (type >= 0) CheckReaderType(c, kTypeButtons[type]);
  // The window shows an anti-collision period of 0 as 1.
  const std::uint8_t idInterval = Byte(b, Param::AntiCollision);
  c.idInterval = idInterval == 0 ? "1" : std::to_string(idInterval);
  c.buzzerOn = reader::FieldValue(b, Param::Buzzer) != 0;
  c.encryptEnabled = reader::FieldValue(b, Param::Encryption) != 0;
  c.password = std::to_string(reader::FieldValue(b, Param::Password));
  return c;
}

}  // namespace ui::form_rules
