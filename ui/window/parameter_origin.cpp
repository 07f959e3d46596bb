// SPDX-License-Identifier: Apache-2.0
#include "ui/window/parameter_origin.h"

#include "ui/window/operator_texts.h"

namespace ui::window {

namespace {

// "COM1 at 01 01, 17:02" ("…, 2026-12-16 17:02" on another day).
QString Where(const ParameterOrigin& origin, const QDate& today) {
  // The day is left out or added when the text is built, so a shown "17:02" stays without its day
  // after midnight until rebuilt.
  const QString time = origin.when.date() == today
                           ? origin.when.toString(QStringLiteral("HH:mm"))
                           : origin.when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return texts::ReaderAtTime(origin.port, origin.address, time);
}

QString Unedited(const ParameterOrigin& origin, const QDate& today) {
  switch (origin.kind) {
    case ParameterOrigin::Kind::Defaults: return texts::kFactoryDefaults;
    case ParameterOrigin::Kind::Read: return texts::ReadFrom(Where(origin, today));
    case ParameterOrigin::Kind::Written: return texts::WrittenTo(Where(origin, today));
  }
  // Reached only if kind holds no listed value; without a default case, compilers can warn about
  // an unhandled Kind.
  return {};
}

}  // namespace

QString OriginText(const ParameterOrigin& origin, const QDate& today) {
  const QString text = Unedited(origin, today);
  return origin.edited ? texts::ThenEdited(text) : text;
}

// WriteParaClick calls this before setting the Written origin; afterwards the text would describe
// the save itself.
QString SavedText(const ParameterOrigin& origin, const QString& port, const QString& address,
                  const QDate& today) {
  // Port and address must both match: values read from COM1 at 01 01 but saved to COM1 at 01 02
  // give false.
  const bool fromThisReader = origin.kind != ParameterOrigin::Kind::Defaults &&
                              origin.port == port && origin.address == address;
  return texts::Saved(OriginText(origin, today), fromThisReader);
}

}  // namespace ui::window
