// SPDX-License-Identifier: Apache-2.0
#pragma once
// The GS1 view on "EPC(GEN 2) Single", beside the page's own controls:
// the decoded identity of the EPC read, a decoded line for a TID bank
// read, and "Compose EPC…", which fills the write data with an encoded
// EPC (the operator still presses "Edit").
#include <QObject>

class QLabel;
class QPushButton;
class TmainFrm;

namespace ui::window {

class Gs1SinglePage : public QObject {
  Q_OBJECT

 public:
  explicit Gs1SinglePage(TmainFrm* window);

  QLabel* EpcIdentity = nullptr;
  QLabel* TidLine = nullptr;
  QPushButton* Compose = nullptr;

 private:
  void ShowEpcIdentity();
  void ShowTidLine();
  void OpenCompose();

  TmainFrm* w_;
};

}  // namespace ui::window
