// SPDX-License-Identifier: Apache-2.0
// The logo decoder over libjpeg: good pictures decode, damaged ones give
// nothing and never bring the program down.
#include <gtest/gtest.h>

#include <QFile>

#include "ui/logo/jpeg_decode.h"
#include "ui/logo/jpeg_image.h"
#include "ui/window/main_window.h"

using ui::logo::DecodedJpeg;
using ui::logo::DecodeJpeg;
using ui::logo::DecodeJpegImage;
using ui::logo::LoadJpegImage;

namespace {

QByteArray LogoBytes() {
  TmainFrm w;  // registers the window's resources
  QFile file(":/logo.jpg");
  // EXPECT, not ASSERT: a fatal check returns without a value, which this function's return type
  // rules out.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

std::optional<DecodedJpeg> Decode(const QByteArray& bytes) {
  return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()));
}

TEST(JpegDecode, LogoDecodesToRgbPixels) {
  const auto logo = Decode(LogoBytes());
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->width, 306);
  EXPECT_EQ(logo->height, 82);
  // Three bytes a pixel with no padding between rows: 75276 in all.
  EXPECT_EQ(logo->rgb.size(), std::size_t{306 * 82 * 3});
  // Top-left corner is the white background.
  EXPECT_GT(logo->rgb[0], 240);
  const QImage image = DecodeJpegImage(LogoBytes());
  EXPECT_EQ(image.size(), QSize(306, 82));
  // In row 0 the red byte of pixel x is at x * 3, here 450, so both decoding paths are compared at
  // one pixel.
  EXPECT_EQ(image.pixelColor(150, 0).red(), logo->rgb[150 * 3]);
}

TEST(JpegDecode, DamagedPicturesGiveNothing) {
  const QByteArray logo = LogoBytes();
  QByteArray flipped = logo;
  // The first 200 bytes stay intact, and XOR with a nonzero value changes each byte it touches.
  for (int i = 200; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  QByteArray hugeSides = logo;  // SOF0 sides set to 65535 x 65535
  const int sof = hugeSides.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  // After FF C0 come two length bytes and one for precision, so the height and width start at
  // offset 5, two bytes each. At three bytes a pixel these sides would need nearly 13 GB.
  hugeSides.replace(sof + 5, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));

  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"not a JPEG", QByteArray("GIF89a this is not a picture")},
      {"header only", logo.left(2)},
      {"cut in the headers", logo.left(100)},
      {"cut in the picture data", logo.left(logo.size() / 2)},
      {"scrambled picture data", flipped},
      {"sides beyond the limit", hugeSides},
      {"start marker then zeros", QByteArray("\xFF\xD8", 2) + QByteArray(4096, '\0')},
  };
  // libjpeg by itself only warns about data that ends early and fills in the rest, so the decoder
  // has to count such a picture as failed.
  for (const auto& c : cases) {
    EXPECT_FALSE(Decode(c.bytes).has_value()) << c.what;
    EXPECT_TRUE(DecodeJpegImage(c.bytes).isNull()) << c.what;
  }
  // A null pointer with a nonzero length must be turned down before anything is read through it.
  EXPECT_FALSE(DecodeJpeg(nullptr, 10).has_value());
}

TEST(JpegDecode, MissingFileGivesANullImage) {
  EXPECT_TRUE(LoadJpegImage("/nonexistent/logo.jpg").isNull());
}

}  // namespace
