// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/port_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ui::widgets {

int PortComboBox::ClosedTextRoom() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return style()
      ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
      .width();
}

QString PortComboBox::ClosedText() const {
  const QString whole = currentText();
  if (fontMetrics().horizontalAdvance(whole) <= ClosedTextRoom()) return whole;
  const QString shortCaption = currentData(kShortCaptionRole).toString();
  if (!shortCaption.isEmpty() && fontMetrics().horizontalAdvance(shortCaption) <= ClosedTextRoom())
    return shortCaption;
  // A long network name: shortened visibly in the middle, whole in the
  // tooltip and the open list; a short caption's first word (a network
  // reader's kind) stays whole.
  if (shortCaption.isEmpty())
    return fontMetrics().elidedText(whole, Qt::ElideMiddle, ClosedTextRoom());
  const QString head = shortCaption.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
  const QString rest = shortCaption.mid(head.size());
  return head + fontMetrics().elidedText(rest, Qt::ElideMiddle,
                                         ClosedTextRoom() - fontMetrics().horizontalAdvance(head));
}

void PortComboBox::paintEvent(QPaintEvent*) {
  // As QComboBox paints itself, with the text that fits.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText = ClosedText();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ui::widgets
