// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QLabel>

namespace ui::widgets {

// A one-line label that never cuts its text silently: a text wider than the
// label ends in "…" and the whole of it is the label's tool tip. The text
// itself (text()) stays whole.
class StatusLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui::widgets
