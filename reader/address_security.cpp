#include "reader/address_security.h"

SetAddressResult BuildSetAddress(std::uint32_t readerAddress, std::string_view highText,
                                 std::string_view lowText) {
  if (highText.empty() || lowText.empty()) return EmptyAddressBox{};
  const Converted<std::int32_t> high = HexFieldToInt(highText);
  if (const auto* error = std::get_if<ConversionError>(&high)) return *error;
  const Converted<std::int32_t> low = HexFieldToInt(lowText);
  if (const auto* error = std::get_if<ConversionError>(&low)) return *error;

  // 64 bits so that eight-digit boxes cannot overflow; / and % truncate.
  const std::int64_t v =
      static_cast<std::int64_t>(std::get<std::int32_t>(high)) * 256 + std::get<std::int32_t>(low);
  return BuildCommand(
      readerAddress, wire::kCodeReaderInfo, wire::kAccessSet,
      {static_cast<std::uint8_t>(v % 256), static_cast<std::uint8_t>((v / 256) & 0xFF)});
}

CommandFrame BuildSetAddressTo(std::uint32_t readerAddress, std::uint16_t newAddress) {
  return BuildCommand(
      readerAddress, wire::kCodeReaderInfo, wire::kAccessSet,
      {static_cast<std::uint8_t>(newAddress & 0xFF), static_cast<std::uint8_t>(newAddress >> 8)});
}

std::uint16_t NewAddressIn(const CommandFrame& setAddress) {
  const auto low = setAddress.bytes[wire::kPayloadPosition];
  const auto high = setAddress.bytes[wire::kPayloadPosition + 1];
  return static_cast<std::uint16_t>(high << 8 | low);
}

CommandFrame BuildEncrypt(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeEncrypt, wire::kAccessSet);
}
