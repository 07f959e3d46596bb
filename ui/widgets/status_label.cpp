// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/status_label.h"

#include <QPainter>

namespace ui::widgets {

void StatusLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the frame only; the text is drawn below
  QRect room = contentsRect();
  // As a framed QLabel indents its text: half an "x".
  if (indent() < 0 && frameWidth() > 0)
    room.setLeft(room.left() + fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
  else if (indent() > 0)
    room.setLeft(room.left() + indent());
  const QString whole = text();
  const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, room.width());
  const QString tip = shown == whole ? QString() : whole;
  if (toolTip() != tip) setToolTip(tip);
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace ui::widgets
