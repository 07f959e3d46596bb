// SPDX-License-Identifier: Apache-2.0
// Keys beyond the buttons' own mnemonics (the underlined letters of their
// captions, set in the forms).
#include <QShortcut>

#include "ui/window/enter_action.h"
#include "ui/window/main_window.h"

// The window's own helpers, beside TmainFrm, which keeps its global name.
using namespace ui::window;

void TmainFrm::SetUpKeyboard() {
  for (QWidget* field : {static_cast<QWidget*>(ID6C)}) InstallEnterAction(field, Identify6C);
  for (QWidget* field : {static_cast<QWidget*>(Read6CMem), static_cast<QWidget*>(Read6CAddr),
                         static_cast<QWidget*>(Read6CLength), static_cast<QWidget*>(Read6CData)})
    InstallEnterAction(field, Read6C);
  for (QWidget* field : {static_cast<QWidget*>(Write6CMem), static_cast<QWidget*>(Write6CAddr),
                         static_cast<QWidget*>(Write6CLength), static_cast<QWidget*>(Write6CData)})
    InstallEnterAction(field, Write6C);
  for (QWidget* field : {edtNewSerialNo1, edtNewSerialNo2})
    InstallEnterAction(field, btnSetAddress);

  // F5 reads on the multi-tag page only, wherever the focus is there.
  auto* readKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  readKey->setObjectName(QStringLiteral("ReadKey"));
  connect(readKey, &QShortcut::activated, this, [this] {
    if (PageControl1->currentWidget() == TabSheet5 && btnRead->isEnabled()) btnRead->click();
  });
}
