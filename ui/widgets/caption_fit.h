// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;

namespace ui::widgets {

// The forms give every control its classic size, measured for the classic
// 13-pixel dialog font. Where the installed font needs more room, labels,
// radio buttons and check boxes grow as auto-sizing captions do: to the
// right, or to the left for right-aligned labels, never past their parent's
// edge. A control reaching past its parent's edge is cut back to it when
// its caption still fits. Call once the parents have their final sizes.
void FitCaptions(QWidget* root);

}  // namespace ui::widgets
