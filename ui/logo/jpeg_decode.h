// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui::logo {

// A decoded picture: width * height pixels, three bytes (R, G, B) each,
// rows top to bottom without padding.
struct DecodedJpeg {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Pictures larger than this are refused rather than decoded.
constexpr int kJpegMaxSide = 4096;

// Decodes a JPEG held in memory. Any damage (a libjpeg error or a corrupt-data
// warning), an unsupported colour space or a picture beyond kJpegMaxSide gives
// nothing; it never aborts the process, whatever the bytes.
std::optional<DecodedJpeg> DecodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace ui::logo
