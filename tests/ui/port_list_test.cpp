// SPDX-License-Identifier: Apache-2.0
// The port box on "System setup": what it offers (from a made-up device
// tree), keeping the choice across refills, the remembered port, and the
// window's own virtual reader.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <filesystem>
#include <fstream>

#include "port/com_names.h"
#include "ui/widgets/port_combo_box.h"
#include "ui/window/port_choices.h"
#include "window_fixture.h"

using ui::widgets::PortComboBox;
using ui::window::PortChoice;
using ui::window::PortChoices;
using ui::window::RememberedPort;
using ui::window::RememberPort;
using ui::window::SelectPort;
using ui::window::SetPortRootsForTesting;

namespace {

namespace fs = std::filesystem;

const QString kDash = QString::fromUtf8(" \u2013 ");
const char kFtdiById[] = "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char kGoneById[] = "serial/by-id/usb-Prolific_Technology_Inc._USB-Serial-if00-port0";

// A folder standing in for /dev and /sys/class/tty. The window looks there
// for the life of the object.
class FakeDevices {
 public:
  explicit FakeDevices(const std::string& root) : dev_(root + "/dev"), sys_(root + "/sys") {
    fs::create_directories(dev_ / "serial/by-id");
    fs::create_directories(sys_ / "class/tty");
    SetPortRootsForTesting(dev_.string(), (sys_ / "class/tty").string());
  }
  ~FakeDevices() { SetPortRootsForTesting("/dev", "/sys/class/tty"); }

  // A node, its kernel entry with the device behind it (and the product
  // name a USB device reports, if any).
  void Plug(const std::string& name, const std::string& product = {}) const {
    std::ofstream(dev_ / name).put('x');
    Kernel(name, product);
  }
  void Kernel(const std::string& name, const std::string& product = {}) const {
    const fs::path usb = sys_ / "devices/usb1" / ("1-" + name);
    fs::create_directories(usb / "1-1:1.0" / name);
    if (!product.empty()) std::ofstream(usb / "product") << product << "\n";
    fs::create_directories(sys_ / "class/tty" / name);
    fs::create_symlink(usb / "1-1:1.0" / name, sys_ / "class/tty" / name / "device");
  }
  void Unplug(const std::string& name) const {
    fs::remove(dev_ / name);
    fs::remove_all(sys_ / "class/tty" / name);
  }
  void ById(const std::string& link, const std::string& node) const {
    fs::create_symlink("../../" + node, dev_ / link);
  }
  QString Path(const std::string& name) const {
    return QString::fromStdString((dev_ / name).string());
  }

 private:
  fs::path dev_, sys_;
};

struct Item {
  QString caption, name;
  bool operator==(const Item&) const = default;
};
void PrintTo(const Item& item, std::ostream* os) {
  *os << '{' << item.caption.toStdString() << " -> " << item.name.toStdString() << '}';
}

std::vector<Item> Items(const QComboBox* box) {
  std::vector<Item> items;
  for (int i = 0; i < box->count(); ++i)
    items.push_back({box->itemText(i), box->itemData(i).toString()});
  return items;
}

// The list as the operator opens it.
void OpenAndCloseList(QComboBox* box) {
  box->showPopup();
  box->hidePopup();
}

class PortListTest : public WindowTest {
 protected:
  FakeDevices devices{home.dir()};
};

TEST_F(PortListTest, OffersComPortsThenWhatIsThere) {
  devices.Plug("ttyUSB0", "FT232R USB UART");
  devices.ById(kFtdiById, "ttyUSB0");
  std::ofstream(fs::path(home.dir()) / "dev/ttyACM0").put('x');  // a node the kernel does not list
  devices.Plug("ttyAMA0");                                       // built in: no product name
  devices.Plug("ttyS0");                                         // COM1 stands for it
  devices.Kernel("ttyUSB1");  // being removed: the kernel still lists it, the node is gone
  devices.ById(kGoneById, "ttyUSB1");
  fs::create_directories(fs::path(home.dir()) / "sys/class/tty/tty1");  // no device behind it
  std::ofstream(fs::path(home.dir()) / "dev/tty1").put('x');
  ASSERT_NO_FATAL_FAILURE(StartReader({}, 9));  // a published virtual reader
  fs::create_symlink("/nonexistent/tty", ComLinkFolder() + "/com12");

  OpenWindow();
  std::vector<Item> expected;
  for (int n = 1; n <= 8; ++n)
    expected.push_back({QString("COM%1").arg(n), QString("COM%1").arg(n)});
  expected.push_back(
      {"COM9" + kDash + "virtual reader on " + QString::fromStdString(reader->SlavePath()),
       "COM9"});
  expected.push_back({"ACM0" + kDash + "USB modem-class serial device", devices.Path("ttyACM0")});
  expected.push_back({"AMA0" + kDash + "serial device", devices.Path("ttyAMA0")});
  expected.push_back({"USB0" + kDash + "FT232R USB UART", devices.Path(kFtdiById)});
  expected.push_back({"Virtual reader", "sim"});
  expected.push_back({QString::fromUtf8("Network reader\u2026"), "?network"});
  EXPECT_EQ(Items(w->com_port), expected);
  EXPECT_EQ(w->com_port->currentIndex(), 0);
  EXPECT_GT(w->com_port->view()->minimumWidth(), w->com_port->width()) << "names fit the open list";

  // Without a by-id name the node itself is opened, named by its adapter.
  devices.Plug("ttyUSB3");
  OpenAndCloseList(w->com_port);
  EXPECT_GE(w->com_port->findData(devices.Path("ttyUSB3")), 0);
  EXPECT_GE(w->com_port->findText("USB3" + kDash + "USB serial adapter"), 0);
}

TEST_F(PortListTest, OpeningTheListRefillsItAndKeepsTheChoice) {
  devices.Plug("ttyUSB0", "FT232R USB UART");
  devices.ById(kFtdiById, "ttyUSB0");
  OpenWindow();
  ASSERT_TRUE(SelectPort(w->com_port, devices.Path(kFtdiById)));

  devices.Plug("ttyACM0", "Reader CDC");  // plugged in after start
  OpenAndCloseList(w->com_port);
  EXPECT_GE(w->com_port->findData(devices.Path("ttyACM0")), 0);
  EXPECT_EQ(w->com_port->currentData().toString(), devices.Path(kFtdiById));

  w->com_port->setCurrentIndex(4);  // COM5 stays COM5
  OpenAndCloseList(w->com_port);
  EXPECT_EQ(w->com_port->currentText(), "COM5");

  ASSERT_TRUE(SelectPort(w->com_port, devices.Path("ttyACM0")));
  devices.Unplug("ttyACM0");
  OpenAndCloseList(w->com_port);
  EXPECT_EQ(w->com_port->findData(devices.Path("ttyACM0")), -1);
  EXPECT_EQ(w->com_port->currentText(), "COM1") << "a choice that is gone falls back to COM1";
}

TEST_F(PortListTest, VirtualReaderIsRememberedAndChosenAtStart) {
  OpenWindow();
  ASSERT_TRUE(SelectPort(w->com_port, "sim"));
  ASSERT_NO_FATAL_FAILURE(ConnectReader());
  EXPECT_EQ(RememberedPort(), "sim");

  OpenWindow();
  EXPECT_EQ(w->com_port->currentText(), "Virtual reader");

  // A port that is no longer there leaves COM1; a failed connect is not
  // remembered.
  RememberPort(devices.Path("ttyUSB7"));
  OpenWindow();
  EXPECT_EQ(w->com_port->currentText(), "COM1");
  home.MapCom(2, "/nonexistent/uhfdesk-tty");
  w->com_port->setCurrentIndex(1);
  w->Connect->click();
  EXPECT_EQ(RememberedPort(), devices.Path("ttyUSB7"));
}

// A new user with no reader at all can try every page.
TEST_F(PortListTest, VirtualReaderServesEveryPage) {
  OpenWindow();
  ASSERT_TRUE(SelectPort(w->com_port, "sim"));
  ASSERT_NO_FATAL_FAILURE(ConnectReader());
  EXPECT_EQ(w->VerNumber->text(), "VerV1.02");

  w->ReadPara->click();
  EXPECT_EQ(messages.Messages(), QStringList{"read successfully!"});

  w->PageControl1->setCurrentIndex(1);
  w->Identify6C->click();
  EXPECT_FALSE(w->ID6C->text().isEmpty());
  w->Read6C->click();
  EXPECT_FALSE(w->Read6CData->text().trimmed().isEmpty());

  w->PageControl1->setCurrentIndex(2);
  w->btnRead->click();
  EXPECT_GE(w->listData->count(), 3);

  w->PageControl1->setCurrentIndex(4);
  w->btnSecurity->click();
  EXPECT_EQ(w->SecurityLabel->text(), "Encrypt card is successful");

  // The new address is used from the next connect on.
  w->PageControl1->setCurrentIndex(3);
  w->edtNewSerialNo1->setText("00");
  w->edtNewSerialNo2->setText("02");
  messages.Clear();
  w->btnSetAddress->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Edit address successfully!"});

  // Disconnect and connect again: the same reader, now at address 2.
  w->PageControl1->setCurrentIndex(0);
  w->DisConnect->click();
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(ConnectReader());
  EXPECT_EQ(w->edtOldSerialNo2->text(), "02");
}

// The Windows list: the system's COM names, never missing (only an open
// tells), and a higher port the system lists after COM8 with its device.
TEST(PortChoices, WindowsComPortsTheSystemLists) {
  std::vector<port::PortEntry> entries;
  for (int n = 1; n <= 8; ++n)
    entries.push_back({"COM" + std::to_string(n), "COM" + std::to_string(n), ""});
  entries.push_back({"COM12", "\\\\.\\COM12", "serial port \\Device\\VCP0"});
  entries.push_back({"sim", "in-process", "virtual reader in this process (started on demand)"});
  const std::vector<PortChoice> choices = PortChoices(entries);
  ASSERT_EQ(choices.size(), 10u);
  EXPECT_EQ(choices[2].caption, "COM3");
  EXPECT_FALSE(choices[2].missing);
  EXPECT_EQ(choices[8].caption, "COM12" + kDash + "serial port \\Device\\VCP0");
  EXPECT_EQ(choices[8].name, "COM12");
  EXPECT_EQ(choices[8].note, "\\\\.\\COM12\nserial port \\Device\\VCP0");
  EXPECT_FALSE(choices[8].missing);
  EXPECT_EQ(choices[9].caption, "Virtual reader");
}

// Missing ports are greyed; every item's tooltip has the device and note
// that `uhfctl ports` prints.
TEST_F(PortListTest, ItemsSayWhatIsThere) {
  devices.Plug("ttyUSB0", "FT232R USB UART");
  devices.ById(kFtdiById, "ttyUSB0");
  ASSERT_NO_FATAL_FAILURE(StartReader({}, 9));
  home.MapCom(2, "/nonexistent/uhfdesk-tty");
  OpenWindow();
  const QComboBox* box = w->com_port;
  auto tip = [&](const QString& name) {
    return box->itemData(box->findData(name), Qt::ToolTipRole).toString();
  };
  auto greyed = [&](const QString& name) {
    return box->itemData(box->findData(name), Qt::ForegroundRole).isValid();
  };
  for (int i = 0; i < box->count(); ++i)
    EXPECT_FALSE(box->itemData(i, Qt::ToolTipRole).toString().isEmpty()) << i;

  EXPECT_TRUE(greyed("COM2"));
  EXPECT_TRUE(tip("COM2").contains("/nonexistent/uhfdesk-tty (missing)"))
      << tip("COM2").toStdString();
  EXPECT_FALSE(greyed("COM9"));
  EXPECT_EQ(tip("COM9"), QString::fromStdString(ComLinkFolder() + "/com9\nvirtual reader on " +
                                                reader->SlavePath()));
  EXPECT_FALSE(greyed(devices.Path(kFtdiById)));
  EXPECT_EQ(tip(devices.Path(kFtdiById)), devices.Path("ttyUSB0") + "\nFT232R USB UART");
  EXPECT_FALSE(greyed("sim"));
  EXPECT_EQ(tip("sim"), "in-process\nvirtual reader in this process (started on demand)");
  // COM1 to COM8 stand for the built-in ports, there or not.
  for (int n : {1, 3, 4, 5, 6, 7, 8}) {
    const std::string device = port::ComDeviceName(n);
    EXPECT_EQ(greyed(QString("COM%1").arg(n)), !fs::exists(device)) << n;
    EXPECT_TRUE(tip(QString("COM%1").arg(n)).startsWith(QString::fromStdString(device))) << n;
  }
}

// The closed box shows a port's whole caption when it fits and else the
// port's own name, never a cut one; the open list is as wide as the
// longest caption.
TEST_F(PortListTest, ClosedBoxShowsWholeNames) {
  devices.Plug("ttyUSB0", "Prolific Technology Inc. USB-Serial Controller D");
  ASSERT_NO_FATAL_FAILURE(StartReader({}, 9));
  OpenWindow();
  w->show();
  PortComboBox* box = w->com_port;
  const QFontMetrics metrics = box->fontMetrics();
  for (int i = 0; i < box->count(); ++i) {
    box->setCurrentIndex(i);
    const QString caption = box->itemText(i), shown = box->ClosedText();
    SCOPED_TRACE(caption.toStdString());
    EXPECT_LE(metrics.horizontalAdvance(shown), box->ClosedTextRoom());
    // Network items may be shortened to a caption of their own, or visibly
    // in the middle ("…"); ports show whole or as their own name.
    const QString own = box->itemData(i, PortComboBox::kShortCaptionRole).toString();
    EXPECT_TRUE(shown == caption || caption.startsWith(shown + kDash) || shown == own ||
                shown.contains(QChar(0x2026)))
        << shown.toStdString();
    EXPECT_LT(metrics.horizontalAdvance(caption), box->view()->minimumWidth());
  }
  ASSERT_TRUE(SelectPort(box, "sim"));
  EXPECT_EQ(box->ClosedText(), "Virtual reader");
}

}  // namespace
