// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the values on the "System setup" page come from. "Save" sends
// whatever the page holds, so the page says whose values they are, and the
// status line after "Save" says what was written.
#include <QDateTime>
#include <QString>

namespace ui::window {

struct ParameterOrigin {
  enum class Kind {
    Defaults,  // the factory defaults (at start, "Default")
    Read,      // "Check reader" (or the read on connect)
    Written,   // "Save" accepted
  };
  Kind kind = Kind::Defaults;
  // Read and Written: the reader's port and address ("COM1", "01 01") and
  // when.
  QString port;
  QString address;
  QDateTime when;
  // The operator changed a value since.
  bool edited = false;
};

// "factory defaults", "read from COM1 at 01 01, 17:02", "written to COM1
// at 01 01, 17:05, then edited"; the day goes before the time when it is
// not today's.
QString OriginText(const ParameterOrigin& origin, const QDate& today);

// The status line after "Save": "saved the factory defaults — not read
// from this reader", "saved the values read from COM1 at 01 01, 17:02".
// port and address are the reader's written to.
QString SavedText(const ParameterOrigin& origin, const QString& port, const QString& address,
                  const QDate& today);

}  // namespace ui::window
