#include "reader/parameters.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <variant>

#include "reader/channel_table.h"

namespace {

// Block byte positions.
enum : int {
  kPower = 0,
  kFrequencyMode = 1,
  kFixedChannel = 2,
  kHopChannels = 3,  // 3 ... 8
  kWorkMode = 9,
  kReadInterval = 10,
  kTrigger = 11,
  kOutputMode = 12,
  kOffset = 13,
  kOutInterval = 14,
  kPulseWidth = 15,
  kPulsePeriod = 16,
  kAntennaMask = 17,
  kReaderType = 18,
  kIdInterval = 19,
  kBuzzer = 20,
  kEncryption = 24,
  kPasswordHigh = 25,
  kPasswordLow = 26,
};

constexpr int kPowerItems = 31;
constexpr int kWorkModeItems = 3;
constexpr int kOutputModeItems = 7;

constexpr std::uint8_t kType6B = 0x01;
constexpr std::uint8_t kType6C = 0x10;
constexpr std::uint8_t kType6CMulti = 0x20;
constexpr std::uint8_t kType6C6B = 0x11;

// Every number goes into its byte as its low 8 bits.
std::uint8_t Low8(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A list index from a reply byte; out of range leaves no selection.
int ListIndex(int value, int itemCount) { return value >= 0 && value < itemCount ? value : -1; }

std::uint8_t ReaderTypeByte(const ParameterControls& c) {
  if (c.check6B) return kType6B;
  if (c.check6C) return kType6C;
  if (c.check6CMulti) return kType6CMulti;
  if (c.check6C6B) return kType6C6B;
  return 0x00;
}

// Checks one reader type button; the buttons are exclusive.
void CheckReaderType(ParameterControls& c, bool& button) {
  c.check6B = c.check6C = c.check6CMulti = c.check6C6B = false;
  button = true;
}

}  // namespace

ParameterControls FactoryDefaults(const ParameterControls& current) {
  ParameterControls d = current;
  d.workMode = 1;
  d.readInterval = "10";
  d.outputMode = 5;
  d.trigger = 0;
  d.offset = "1";
  d.outInterval = "30";
  d.pulseWidth = "10";
  d.pulsePeriod = "15";
  d.power = 30;
  d.antenna = {true, false, false, false};
  d.fixFreq = 110;
  d.hop = {84, 93, 102, 110, 119, 130};
  d.hopping = true;
  CheckReaderType(d, d.check6C);
  d.buzzerOn = true;
  d.idInterval = "1";
  return d;
}

Converted<ParameterBlock> EncodeParameterBlock(const ParameterControls& c) {
  // Converted in the order the operator's handler always took them.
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

  ParameterBlock b{};
  b[kPower] = Low8(c.power);
  b[kFrequencyMode] = c.hopping ? 1 : 0;
  b[kFixedChannel] = Low8(c.fixFreq);
  for (std::size_t i = 0; i < c.hop.size(); ++i) b[kHopChannels + i] = Low8(c.hop[i]);
  b[kWorkMode] = Low8(c.workMode + 1);
  b[kReadInterval] = Low8(readInterval);
  b[kTrigger] = c.trigger > 0 ? 2 : 0;
  b[kOutputMode] = Low8(c.outputMode + 1);
  // The reader counts the start byte from 0; 64 bits so that the lowest
  // 32-bit value typed still has one taken off without overflowing.
  b[kOffset] = Low8(std::int64_t{offset} - 1);
  b[kOutInterval] = Low8(outInterval);
  b[kPulseWidth] = Low8(pulseWidth);
  b[kPulsePeriod] = Low8(pulsePeriod);
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < c.antenna.size(); ++i)
    if (c.antenna[i]) mask |= static_cast<std::uint8_t>(1u << i);
  b[kAntennaMask] = mask;
  b[kReaderType] = ReaderTypeByte(c);
  b[kIdInterval] = Low8(idInterval);
  b[kBuzzer] = c.buzzerOn ? 1 : 0;
  b[21] = 0x02;
  b[22] = 0x00;
  b[23] = 0x02;
  b[kEncryption] = c.encryptEnabled ? 1 : 0;
  // Big-endian 16 bits for 0 ... 65535; / and % truncate toward zero.
  b[kPasswordHigh] = Low8(password / 256);
  b[kPasswordLow] = Low8(password % 256);
  b[27] = 0x20;
  return b;
}

CommandFrame BuildParameterRead(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeParameters, wire::kAccessFetch);
}

CommandFrame BuildParameterWrite(std::uint32_t readerAddress, const ParameterBlock& block) {
  return BuildCommand(readerAddress, wire::kCodeParameters, wire::kAccessSet, block.data(),
                      static_cast<int>(block.size()));
}

ParameterControls DecodeParameterBlock(wire::ReplyView reply, const ParameterControls& current) {
  ParameterBlock block;
  for (int i = 0; i < wire::kParameterBlockSize; ++i)
    block[i] = reply.At(wire::kParameterBlockPosition + i);
  return DecodeParameterBlock(block, current);
}

ParameterControls DecodeParameterBlock(const ParameterBlock& block,
                                       const ParameterControls& current) {
  const std::uint8_t* b = block.data();
  ParameterControls c = current;
  c.power = ListIndex(b[kPower], kPowerItems);
  c.hopping = b[kFrequencyMode] != 0;
  c.fixFreq = ListIndex(b[kFixedChannel], kChannelCount);
  for (std::size_t i = 0; i < c.hop.size(); ++i)
    c.hop[i] = ListIndex(b[kHopChannels + i], kChannelCount);
  c.workMode = ListIndex(b[kWorkMode] - 1, kWorkModeItems);
  c.readInterval = std::to_string(b[kReadInterval]);
  c.trigger = b[kTrigger] > 0 ? 1 : 0;
  c.outputMode = ListIndex(b[kOutputMode] - 1, kOutputModeItems);
  c.offset = std::to_string(b[kOffset] + 1);
  c.outInterval = std::to_string(b[kOutInterval]);
  c.pulseWidth = std::to_string(b[kPulseWidth]);
  c.pulsePeriod = std::to_string(b[kPulsePeriod]);
  for (std::size_t i = 0; i < c.antenna.size(); ++i) c.antenna[i] = (b[kAntennaMask] >> i) & 1;
  // 6B and 6C are always cleared; an unknown type checks nothing more.
  c.check6B = c.check6C = false;
  switch (b[kReaderType]) {
    case kType6B: CheckReaderType(c, c.check6B); break;
    case kType6C: CheckReaderType(c, c.check6C); break;
    case kType6CMulti: CheckReaderType(c, c.check6CMulti); break;
    case kType6C6B: CheckReaderType(c, c.check6C6B); break;
    default: break;
  }
  c.idInterval = b[kIdInterval] == 0 ? "1" : std::to_string(b[kIdInterval]);
  c.buzzerOn = b[kBuzzer] > 0;
  c.encryptEnabled = b[kEncryption] != 0;
  c.password = std::to_string(b[kPasswordHigh] * 256 + b[kPasswordLow]);
  return c;
}
