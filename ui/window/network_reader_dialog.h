// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Network reader…" in the port box: a small dialog asking for a device
// server's host, port and kind (raw TCP or RFC 2217); the answer becomes
// a port of the list, is connected at once, and is remembered in
// window.ini once it has connected.
#include <QDialog>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace ui::window {

class NetworkReaderDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NetworkReaderDialog(QWidget* parent = nullptr);
  // "tcp://HOST:PORT" or "rfc2217://HOST:PORT"; empty while the host is not
  // a plain name or address.
  QString PortName() const;

 private:
  void Check();

  QLineEdit* host_;
  QSpinBox* port_;
  QComboBox* kind_;
  QDialogButtonBox* buttons_;
};

// Makes choosing "Network reader…" in box ask for a reader with the dialog:
// once answered, the reader joins the list (and the recent ones), is chosen,
// and connect runs; cancelled, the earlier choice comes back.
void OfferNetworkReaders(QComboBox* box, std::function<void()> connect);

// A network reader of the list can be taken off it: Delete on it in the
// open list, or "Remove from the list" in its context menu. Other ports
// stay. RemoveNetworkReader forgets the one at index; false when that is no
// network reader.
void OfferNetworkReaderRemoval(QComboBox* box);
bool RemoveNetworkReader(QComboBox* box, int index);

}  // namespace ui::window
