// SPDX-License-Identifier: Apache-2.0
#include "ui/logo/jpeg_image.h"

#include <QFile>
#include <algorithm>

#include "ui/logo/jpeg_decode.h"

namespace ui::logo {

QImage DecodeJpegImage(const QByteArray& bytes) {
  const auto decoded = DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
  if (!decoded) return {};
  QImage image(decoded->width, decoded->height, QImage::Format_RGB888);
  const qsizetype stride = static_cast<qsizetype>(decoded->width) * 3;
  // Rows are copied singly because QImage pads each scan line to four bytes while the decoded rows
  // are packed: at width 5, 15 bytes go into a 16-byte line.
  for (int y = 0; y < decoded->height; ++y) {
    std::copy_n(decoded->rgb.data() + stride * y, stride, image.scanLine(y));
  }
  return image;
}

// An empty file also gives a null image, since DecodeJpeg refuses size zero.
QImage LoadJpegImage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return DecodeJpegImage(file.readAll());
}

}  // namespace ui::logo
