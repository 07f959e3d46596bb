// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the window remembers between runs (the last port, the frame log's
// place), in the one file it writes: uhfdesk/window.ini in the user's
// configuration folder. The tool's settings file is only ever read.
#include <QString>
#include <QVariant>

namespace ui::settings {

QVariant WindowStateValue(const QString& key);
void StoreWindowState(const QString& key, const QVariant& value);

}  // namespace ui::settings
