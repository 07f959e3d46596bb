// SPDX-License-Identifier: Apache-2.0
// The status line's label: a text too wide for it is shown cut with "…" and
// whole in the tool tip; one that fits has no tool tip.
#include <gtest/gtest.h>

#include <QString>

#include "ui/widgets/status_label.h"

namespace {

TEST(StatusLabelTest, TooWideTextIsWholeInTheToolTipOnly) {
  ui::widgets::StatusLabel label;
  label.setFrameShape(QFrame::StyledPanel);
  label.setFixedWidth(120);
  label.show();

  const QString wide = QStringLiteral(
      "the reader now answers at address 01 01: \"Disconnect\", then \"Connect reader\"");
  label.setText(wide);
  label.grab();  // paints, as the screen would
  EXPECT_EQ(label.text(), wide);
  EXPECT_EQ(label.toolTip(), wide);

  label.setText(QStringLiteral("not connected"));
  label.grab();
  EXPECT_EQ(label.toolTip(), QString());
}

}  // namespace
