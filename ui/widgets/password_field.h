// SPDX-License-Identifier: Apache-2.0
#pragma once

class QLineEdit;

namespace ui::widgets {

// The encryption password field: masked, with a small eye at its right end
// that shows the digits while it is switched on, and the start password
// from the tool's settings in it. Run once when the window is made.
void SetUpPasswordField(QLineEdit* field);

}  // namespace ui::widgets
