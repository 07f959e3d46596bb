// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/password_field.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/settings/tool_settings.h"

namespace ui::widgets {

namespace {

// The coordinates in EyeIcon are written for this size; changing it alone crops the eye or leaves
// it in a corner.
constexpr int kIconPixels = 16;

// An eye drawn in the field's text colour, struck through when the digits
// are hidden; drawn here so it looks the same with any icon theme or none.
QIcon EyeIcon(const QColor& colour, bool struck) {
  QPixmap pixmap(kIconPixels, kIconPixels);
  // A new pixmap's content is undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 1.3));
  QPainterPath lids;
  // Two curves share the corners at y 8. A quadratic curve goes only halfway to its control point,
  // so the lids reach y 4.5 and 11.5, not 1 and 15.
  lids.moveTo(1.5, 8);
  lids.quadTo(8, 1, 14.5, 8);
  lids.quadTo(8, 15, 1.5, 8);
  painter.drawPath(lids);
  // Set only after the lids are drawn, so that they stay an outline and just the pupil is filled.
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(8, 8), 2.2, 2.2);
  if (struck) {
    painter.setPen(QPen(colour, 1.6));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
  }
  return QIcon(pixmap);
}

}  // namespace

void SetUpPasswordField(QLineEdit* field) {
  field->setEchoMode(QLineEdit::Password);
  // Read once: both icons keep this colour even if the palette changes later.
  const QColor colour = field->palette().color(QPalette::Text);
  const QIcon hidden = EyeIcon(colour, true);
  const QIcon shown = EyeIcon(colour, false);

  // The field owns the action, so the pointers the handler below captures live as long as its
  // connection does; the icons are captured as copies.
  auto* reveal = new QAction(hidden, QStringLiteral("Show password"), field);
  reveal->setObjectName(QStringLiteral("RevealPassword"));
  reveal->setCheckable(true);
  field->addAction(reveal, QLineEdit::TrailingPosition);
  QObject::connect(reveal, &QAction::toggled, field, [=](bool showDigits) {
    field->setEchoMode(showDigits ? QLineEdit::Normal : QLineEdit::Password);
    reveal->setIcon(showDigits ? shown : hidden);
    reveal->setText(showDigits ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
  });

  field->setText(settings::StartPassword());
}

}  // namespace ui::widgets
