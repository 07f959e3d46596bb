// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;

namespace ui::window {

// Gives every control of the window (its pages, the tag table, the status
// line and the frame log) the tooltip an operator sees on pointing at it
// and the name a screen reader says for it. All of them are in one table,
// by object name, in control_descriptions.cpp; call once the window and
// its frame log exist.
void DescribeControls(QWidget* window);

}  // namespace ui::window
