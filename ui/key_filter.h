#pragma once
#include <QObject>
#include <functional>

class QWidget;

// What the numeric fields accept from the keyboard.
bool DecimalKeyAllowed(QChar key);  // backspace (8) and 0-9
bool HexKeyAllowed(QChar key);      // backspace, 0-9, A-F, a-f

// Passes every character typed into a field to a key-press handler, which
// swallows it by setting it to QChar(0). Keys that type nothing (arrows,
// Delete) and control chords such as Ctrl+V are not typing and pass
// untouched, so pasted text is not filtered.
using KeyPressHandler = std::function<void(QChar&)>;
void InstallKeyPress(QWidget* field, KeyPressHandler handler);
