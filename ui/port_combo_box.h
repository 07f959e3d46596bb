#pragma once
#include <QComboBox>
#include <functional>

// The port box on "System setup": a combo box that lets its owner refill
// the list just before the list opens, so a device plugged in after start
// is there to pick.
class PortComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void SetBeforePopup(std::function<void()> refill) { beforePopup_ = std::move(refill); }
  void showPopup() override {
    if (beforePopup_) beforePopup_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> beforePopup_;
};
