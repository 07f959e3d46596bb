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
  // tooltip and the open list.
  return fontMetrics().elidedText(shortCaption.isEmpty() ? whole : shortCaption, Qt::ElideMiddle,
                                  ClosedTextRoom());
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
