// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QComboBox>
#include <functional>

namespace ui::widgets {

// The port box on "System setup": a combo box that lets its owner refill
// the list just before the list opens, so a device plugged in after start
// is there to pick. The open list shows each port's whole caption ("USB0 –
// FT232R USB UART"); the closed box shows it too when it fits, else the
// port's own name ("USB0", the item's kShortCaptionRole), never a cut one;
// a network reader's short caption ("RFC2217 10.0.0.5:4001") keeps its kind
// whole and is shortened in the middle of the address.
class PortComboBox : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kShortCaptionRole = Qt::UserRole + 1;

  using QComboBox::QComboBox;
  void SetBeforePopup(std::function<void()> refill) { beforePopup_ = std::move(refill); }
  void showPopup() override {
    if (beforePopup_) beforePopup_();
    QComboBox::showPopup();
  }

  // What the closed box shows for the chosen item, and the room it has.
  QString ClosedText() const;
  int ClosedTextRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> beforePopup_;
};

}  // namespace ui::widgets
