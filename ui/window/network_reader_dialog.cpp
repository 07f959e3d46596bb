// SPDX-License-Identifier: Apache-2.0
#include "ui/window/network_reader_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "port/net_port.h"
#include "ui/window/port_choices.h"

namespace ui::window {

namespace {

// Asks for a device server's host, port and kind, turns the answer into a port name, and wires the
// port box so such names can be added, chosen and removed. The dialog holds no result of its own:
// PortName builds the name from the controls on each call, and Check uses the same call to switch
// the Connect button. The box keeps the last ordinary choice in a dynamic property, which a
// cancelled dialog falls back on. Delete and the context menu both end in RemoveNetworkReader.
constexpr int kDefaultPort = 4001;
constexpr char kEarlierChoice[] = "earlierPortChoice";  // the box's property

}  // namespace

NetworkReaderDialog::NetworkReaderDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Network reader"));
  host_ = new QLineEdit(this);
  host_->setObjectName(QStringLiteral("host"));
  host_->setPlaceholderText(QStringLiteral("name or address of the device server"));
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("port"));
  port_->setRange(1, 65535);
  port_->setValue(kDefaultPort);
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("kind"));
  // PortName reads the bool stored with the item, not its text, so the label can be reworded
  // freely.
  kind_->addItem(QStringLiteral("Raw TCP"), false);
  kind_->addItem(QStringLiteral("RFC 2217 (Telnet COM port)"), true);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Host:"), host_);
  form->addRow(QStringLiteral("&Port:"), port_);
  form->addRow(QStringLiteral("&Kind:"), kind_);
  form->addRow(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(host_, &QLineEdit::textChanged, this, &NetworkReaderDialog::Check);
  // No textChanged has fired yet, so the button's first state has to be set here.
  Check();
}

QString NetworkReaderDialog::PortName() const {
  port::NetworkAddress a;
  a.rfc2217 = kind_->currentData().toBool();
  a.host = host_->text().trimmed().toStdString();
  // Brackets typed around a host are dropped before the name is built: "[::1]" becomes "::1". A
  // bare "[]" is left as it is.
  if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']')
    a.host = a.host.substr(1, a.host.size() - 2);
  a.port = std::to_string(port_->value());
  const std::string name = port::NetworkName(a);
  // The built name must parse back; a host that breaks the form yields an empty string, which
  // callers take as no answer.
  return port::ParseNetworkName(name) ? QString::fromStdString(name) : QString();
}

void NetworkReaderDialog::Check() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!PortName().isEmpty());
}

void OfferNetworkReaders(QComboBox* box, std::function<void()> connectReader) {
  // Seeds the property, since currentIndexChanged does not fire for the item already selected.
  box->setProperty(kEarlierChoice, box->currentData());
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [box](int) {
    if (box->currentData().toString() != QLatin1String(kNetworkReaderItem))
      box->setProperty(kEarlierChoice, box->currentData());
  });
  // activated comes only from the operator's choice, so setting the index in code does not open
  // the dialog.
  QObject::connect(box, &QComboBox::activated, box, [box, connectReader](int index) {
    if (box->itemData(index).toString() != QLatin1String(kNetworkReaderItem)) return;
    NetworkReaderDialog dialog(box->window());
    const QString name = dialog.exec() == QDialog::Accepted ? dialog.PortName() : QString();
    if (name.isEmpty()) {
      // The earlier port may no longer be selectable; the first item then takes its place.
      if (!SelectPort(box, box->property(kEarlierChoice).toString())) box->setCurrentIndex(0);
      return;
    }
    {
      // Chosen, so the refill keeps it; remembered only once it connects
      // (connection_handlers.cpp).
      const QSignalBlocker quiet(box);
      box->insertItem(0, name, name);
      box->setCurrentIndex(0);
      RefreshPortBox(box);
    }
    SelectPort(box, name);
    connectReader();
  });
  OfferNetworkReaderRemoval(box);
}

namespace {

// Delete on a network reader of the open list takes it off the list.
class DeleteKeyFilter : public QObject {
 public:
  explicit DeleteKeyFilter(QComboBox* box) : QObject(box), box_(box) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
      return QObject::eventFilter(watched, event);
    // True swallows the key once an item is removed; false lets the list handle Delete itself,
    // also when no row is current (row -1).
    return RemoveNetworkReader(box_, box_->view()->currentIndex().row());
  }

 private:
  QComboBox* box_;
};

}  // namespace

bool RemoveNetworkReader(QComboBox* box, int index) {
  const QString name = box->itemData(index).toString();
  if (index < 0 || !port::ParseNetworkName(name.toStdString())) return false;
  ForgetNetworkPort(name);
  box->removeItem(index);
  return true;
}

void OfferNetworkReaderRemoval(QComboBox* box) {
  QAbstractItemView* list = box->view();
  list->installEventFilter(new DeleteKeyFilter(box));
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, box, [box, list](QPoint at) {
    // A click below the items gives row -1, whose empty data does not parse, so no menu opens.
    const int index = list->indexAt(at).row();
    if (!port::ParseNetworkName(box->itemData(index).toString().toStdString())) return;
    QMenu menu(list);
    QAction* remove = menu.addAction(QStringLiteral("&Remove from the list"));
    // The position is in the viewport's coordinates, so it is mapped from there and not from the
    // list.
    if (menu.exec(list->viewport()->mapToGlobal(at)) == remove) RemoveNetworkReader(box, index);
  });
}

}  // namespace ui::window
