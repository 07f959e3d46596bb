// SPDX-License-Identifier: Apache-2.0
#pragma once
class QAbstractButton;
class QWidget;

namespace ui::window {

// Enter (or Return) in field clicks button when the button is enabled: the
// page's main action for that field.
void InstallEnterAction(QWidget* field, QAbstractButton* button);

}  // namespace ui::window
