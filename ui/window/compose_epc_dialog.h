// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Compose EPC…": a GS1 EPC from scheme, GS1 key, company prefix length,
// filter and serial, shown with its identity or the reason it cannot be
// encoded; "OK" only for an EPC that encodes.
#include <QDialog>
#include <cstdint>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ui::window {

class ComposeEpcDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ComposeEpcDialog(QWidget* parent = nullptr);
  // The encoded EPC (empty while the fields do not encode).
  const std::vector<std::uint8_t>& Epc() const { return epc_; }

  QComboBox* Scheme = nullptr;
  QLineEdit* Key = nullptr;
  QSpinBox* PrefixDigits = nullptr;
  QSpinBox* Filter = nullptr;
  QLineEdit* Serial = nullptr;
  QLabel* Result = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();
  // Keeps every line of the result's text in view (its width changes with
  // the dialog's).
  void FitResult();
  std::vector<std::uint8_t> epc_;
};

}  // namespace ui::window
