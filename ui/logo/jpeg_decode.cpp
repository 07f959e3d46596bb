// SPDX-License-Identifier: Apache-2.0
#include "ui/logo/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <memory>

#include <jpeglib.h>

namespace ui::logo {

namespace {

// Progressive pictures may carry any number of scans; real ones have a
// handful. Capping them bounds the decoding time of hostile input.
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer converts to ours
  std::jmp_buf escape;
  int warnings = 0;
};

struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager error{};
  jpeg_progress_mgr progress{};
  DecodedJpeg picture;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  // libjpeg's default handler would exit() the process.
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  // Level -1 is a corrupt-data warning; the higher levels are trace output.
  if (level < 0) ++reinterpret_cast<ErrorManager*>(cinfo->err)->warnings;
}

void OutputMessage(j_common_ptr) {}  // nothing goes to stderr

void LimitScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) ErrorExit(cinfo);
}

}  // namespace

std::optional<DecodedJpeg> DecodeJpeg(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) return std::nullopt;
  // Everything the jump may skip over lives on the heap behind this one
  // pointer, which is not changed after setjmp.
  const std::unique_ptr<Decoder> d = std::make_unique<Decoder>();
  jpeg_decompress_struct& cinfo = d->cinfo;
  cinfo.err = jpeg_std_error(&d->error.pub);
  d->error.pub.error_exit = ErrorExit;
  d->error.pub.emit_message = EmitMessage;
  d->error.pub.output_message = OutputMessage;
  if (setjmp(d->error.escape)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  d->progress.progress_monitor = LimitScans;
  cinfo.progress = &d->progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 ||
      cinfo.image_height == 0 || cinfo.image_width > kJpegMaxSide ||
      cinfo.image_height > kJpegMaxSide) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  cinfo.out_color_space = JCS_RGB;  // grey pictures are widened; CMYK fails
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
  d->picture.width = static_cast<int>(cinfo.output_width);
  d->picture.height = static_cast<int>(cinfo.output_height);
  d->picture.rgb.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = d->picture.rgb.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  const bool damaged = d->error.warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  if (damaged) return std::nullopt;
  return std::move(d->picture);
}

}  // namespace ui::logo
