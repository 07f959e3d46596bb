// SPDX-License-Identifier: Apache-2.0
// The banner's JPEG decoder on arbitrary bytes: it must return nothing or a
// picture whose pixel buffer matches its size, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/logo/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = ui::logo::DecodeJpeg(data, size);
  if (image && image->rgb.size() != static_cast<std::size_t>(image->width) * image->height * 3)
    std::abort();
  return 0;
}
