// SPDX-License-Identifier: Apache-2.0
#include "ui/widgets/caption_fit.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

namespace ui::widgets {

namespace {

// Width the control needs to show its whole caption; 0 when it has none.
int NeededWidth(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    // Zero tells FitCaptions to leave the control alone: an empty or pixmap label has no caption
    // to fit, and a wrapping one has no single line to measure.
    if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return 0;
    // Frame and margins on both sides, which the text's advance does not include.
    const int frame = label->width() - label->contentsRect().width();
    return label->fontMetrics().horizontalAdvance(label->text()) + frame;
  }
  if (qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control)) {
    return control->sizeHint().width();
  }
  return 0;
}

bool GrowsLeftwards(const QWidget* control) {
  const auto* label = qobject_cast<const QLabel*>(control);
  return label && (label->alignment() & Qt::AlignRight);
}

}  // namespace

void FitCaptions(QWidget* root) {
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const int needed = NeededWidth(control);
    if (needed == 0 || !control->parentWidget()) continue;
    const int room = control->parentWidget()->width();
    QRect place = control->geometry();
    if (place.width() < needed) {
      if (GrowsLeftwards(control)) {
        // QRect::right() is left + width - 1, hence the + 1. With x 50, width 40 and 60 needed,
        // right is 89 and left becomes 30. The right edge stays put.
        place.setLeft(std::max(0, place.right() + 1 - needed));
      } else {
        place.setWidth(std::min(needed, room - place.x()));
      }
    }
    // With room 200, x 150, width 60 and 40 needed, right is 209 and is cut to 199, leaving width
    // 50.
    if (place.right() >= room && room - place.x() >= needed) place.setRight(room - 1);
    control->setGeometry(place);
  }
}

}  // namespace ui::widgets
