// SPDX-License-Identifier: Apache-2.0
#include "ui/window/display_text.h"

#include "wire/hex_text.h"

namespace ui::window {

QString HexText(std::span<const std::uint8_t> bytes) {
  return QString::fromStdString(wire::HexBytes(bytes.data(), static_cast<int>(bytes.size())));
}

QString AddressHexText(std::int32_t value) {
  // The cast shows a negative value as its 32-bit pattern: -1 gives "FFFFFFFF", not a minus sign.
  return QStringLiteral("%1")
      .arg(static_cast<std::uint32_t>(value), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Address 10 gives "00" here and "0A" in the low box; the shift keeps the sign of a negative
// address.
QString AddressHighText(std::int32_t address) { return AddressHexText(address >> 8); }

QString AddressLowText(std::int32_t address) { return AddressHexText(address & 0xFF); }

QString TagLine(std::int32_t number, std::span<const std::uint8_t> record) {
  return QStringLiteral("NO.%1 ").arg(number) + HexText(record);
}

}  // namespace ui::window
