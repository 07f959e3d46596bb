// SPDX-License-Identifier: Apache-2.0
// The parameter field table against the virtual reader's own factory
// block, and the field values it reads and writes.
#include "reader/parameter_fields.h"

#include <gtest/gtest.h>

#include "sim/reader_state.h"

using reader::ParameterBlock;

namespace {

using reader::Param;

ParameterBlock Factory() { return sim::DefaultParameters(); }

TEST(ParameterFields, FactoryBlockIsTheVirtualReadersByteForByte) {
  EXPECT_EQ(reader::FactoryBlock(), Factory());
}

TEST(ParameterFields, ValuesReadBackAsWritten) {
  struct Case {
    Param field;
    int value;
    std::vector<std::pair<int, std::uint8_t>> bytes;  // block byte, value
  } cases[] = {
      {Param::Password, 65535, {{25, 0xFF}, {26, 0xFF}}},
      {Param::Password, 0x1234, {{25, 0x12}, {26, 0x34}}},
      {Param::WiegandStartByte, 1, {{13, 0x00}}},
      {Param::WiegandStartByte, 256, {{13, 0xFF}}},
      {Param::Power, 30, {{0, 30}}},
  };
  for (const Case& c : cases) {
    ParameterBlock block{};
    reader::SetFieldValue(block, reader::Field(c.field), c.value);
    for (auto [byte, value] : c.bytes) EXPECT_EQ(block[byte], value) << c.value;
    EXPECT_EQ(reader::FieldValue(block, c.field), c.value);
  }
  ParameterBlock block{};
  block[20] = 7;  // any byte but 0 switches on
  EXPECT_EQ(reader::FieldValue(block, Param::Buzzer), 1);
  for (const auto& f : reader::kParameterFields)
    for (int i = 0; i < f.count; ++i) EXPECT_EQ(reader::FieldValue(Factory(), f, i), f.factory[i]);
}

TEST(ParameterFields, DefaultsKeepTheReadersSecret) {
  ParameterBlock current{};  // everything zero, but a password and encryption on
  current[24] = 1;
  current[25] = 0x12;
  current[26] = 0x34;
  ParameterBlock expected = Factory();
  expected[24] = 1;
  expected[25] = 0x12;
  expected[26] = 0x34;
  EXPECT_EQ(reader::FactoryBlockOver(current), expected);
  current[24] = 3;  // the switch is on, and is written as 1
  EXPECT_EQ(reader::FactoryBlockOver(current), expected);
}

}  // namespace
