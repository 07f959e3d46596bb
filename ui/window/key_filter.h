// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace ui::window {

// What the numeric fields accept from the keyboard.
bool DecimalKeyAllowed(QChar key);  // backspace (8) and 0-9
bool HexKeyAllowed(QChar key);      // backspace, 0-9, A-F, a-f

// Passes every character typed into a field to a key-press handler, which
// swallows it by setting it to QChar(0): one by one when a key press or an
// input method brings several at once. Backspace reaches the handler as
// character 8. Keys that type nothing (arrows) or only a control character
// (Delete's U+007F, chords such as Ctrl+V) are not typing and pass
// untouched, so pasted text is not filtered. A character outside the Basic
// Multilingual Plane reaches the handler as U+FFFD.
using KeyPressHandler = std::function<void(QChar&)>;
void InstallKeyPress(QWidget* field, KeyPressHandler handler);

}  // namespace ui::window
