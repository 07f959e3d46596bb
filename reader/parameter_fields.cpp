// SPDX-License-Identifier: Apache-2.0
#include "reader/parameter_fields.h"

namespace reader {

const ParameterField* FindParameterField(std::string_view name) {
  if (name.empty()) return nullptr;  // the fixed bytes have no name
  for (const ParameterField& f : kParameterFields)
    if (f.name == name) return &f;
  return nullptr;
}

// The bytes are joined high byte first: password bytes 0x24 0xD3 give 36 · 256 + 211 = 9427. The
// index i is not checked against the field's count.
int FieldValue(const ParameterBlock& block, const ParameterField& field, int i) {
  const int first = field.position + i * field.width();
  int value = 0;
  for (int b = first; b < first + field.width(); ++b) value = value << 8 | block[b];
  if (field.kind == FieldKind::Switch) return value != 0 ? 1 : 0;
  return value + field.offset;
}

// Fills from the last byte back, so the low byte lands last. The offset comes off first: a Wiegand
// start byte of 256 is stored as 255. The range is not checked here, and bits beyond the field's
// width are dropped.
void SetFieldValue(ParameterBlock& block, const ParameterField& field, int value, int i) {
  const int first = field.position + i * field.width();
  unsigned bytes = static_cast<unsigned>(value - field.offset);
  for (int b = first + field.width() - 1; b >= first; --b, bytes >>= 8)
    block[b] = static_cast<std::uint8_t>(bytes & 0xFF);
}

bool FieldEqual(const ParameterField& field, const ParameterBlock& a, const ParameterBlock& b) {
  for (int i = field.position; i < field.position + field.size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

int ChoiceIndex(const ParameterField& field, std::uint8_t byte) {
  for (std::size_t i = 0; i < field.choices.size(); ++i)
    if (field.choices[i].byte == byte) return static_cast<int>(i);
  return -1;
}

ParameterBlock FactoryBlock() {
  ParameterBlock block{};
  // Fixed fields are written like the others, and the table covers the whole block, so no byte is
  // left at its initial zero by omission.
  for (const ParameterField& f : kParameterFields)
    for (int i = 0; i < f.count; ++i) SetFieldValue(block, f, f.factory[i], i);
  return block;
}

ParameterBlock FactoryBlockOver(const ParameterBlock& current) {
  ParameterBlock block = FactoryBlock();
  // Values are carried over, not raw bytes: an encryption switch held as any nonzero byte comes
  // out as 1.
  for (const ParameterField& f : kParameterFields)
    if (f.readersOwn)
      for (int i = 0; i < f.count; ++i) SetFieldValue(block, f, FieldValue(current, f, i), i);
  return block;
}

}  // namespace reader
