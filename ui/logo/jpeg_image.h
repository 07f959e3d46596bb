// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QImage>
#include <QString>

namespace ui::logo {

// The window's bridge to the JPEG decoder: a null image when the bytes or
// the file cannot be decoded.
QImage DecodeJpegImage(const QByteArray& bytes);
QImage LoadJpegImage(const QString& path);  // also ":/..." resources

}  // namespace ui::logo
