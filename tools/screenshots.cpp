// SPDX-License-Identifier: Apache-2.0
// uhfdesk-screenshots DIR: draws the pictures of docs/screenshots into DIR,
// the window against the virtual reader on Qt's offscreen platform, each
// scene in a configuration folder of its own (run by scripts/screenshots).
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "link/serial.h"
#include "port/com_names.h"
#include "sim/tag_field.h"
#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/widgets/message_box.h"
#include "ui/window/compose_epc_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window/port_choices.h"
#include "ui/window/region_dialog.h"

using ui::widgets::MessageBoxText;
using ui::widgets::MessageCapture;
using ui::window::SetPortRootsForTesting;

namespace {

namespace fs = std::filesystem;

QDir out;
int failures = 0;

// A scene that cannot be set up ends the program: its pictures would lie.
struct SceneFailed {
  std::string what;
};
void Require(bool ok, const std::string& what) {
  if (!ok) throw SceneFailed{what};
}

void Save(const QPixmap& picture, const char* name) {
  const QString path = out.filePath(QString("%1.png").arg(name));
  if (picture.save(path)) {
    std::printf("wrote %s\n", qPrintable(path));
  } else {
    std::fprintf(stderr, "uhfdesk-screenshots: cannot write %s\n", qPrintable(path));
    ++failures;
  }
}

// The settings, COM links and device roots of one scene, none of the user's.
class SceneHome {
 public:
  SceneHome() {
    Require(dir_.isValid(), "a temporary folder");
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, QSettings::UserScope, dir_.path());
    fs::create_directories(ComLinkFolder());
  }
  std::string Path() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
};

// A virtual reader on a pseudo-terminal, published as COM1.
std::unique_ptr<sim::VirtualReader> StartReader(sim::Options options = {}) {
  auto reader = std::make_unique<sim::VirtualReader>(options);
  Require(reader->Start(), "the virtual reader starts");
  Require(reader->PublishAsCom(1), "the virtual reader is published as COM1");
  return reader;
}

void Connect(TmainFrm& w, const MessageCapture& messages) {
  w.Connect->click();
  Require(messages.Messages().value(0) == "Connecting succeed!", "the window connects on COM1");
}

void Click(QWidget* control) {
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void ShowPage(TmainFrm& w, int page) {
  QTabBar* tabs = w.PageControl1->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
  Require(w.PageControl1->currentIndex() == page, "the page opens from its tab");
}

void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The system setup page of the window connected to the virtual reader.
void SystemSetup() {
  SceneHome home;
  auto reader = StartReader();
  MessageCapture messages;  // the connect message and the page notes
  TmainFrm w;
  w.show();
  Connect(w, messages);
  w.PageControl1->setCurrentIndex(0);
  QApplication::processEvents();
  Save(w.grab(), "system_setup");
}

// The four pages of tag work and address changes as they look after use.
void FilledPages() {
  SceneHome home;
  sim::Options six;
  six.tagCount = 6;
  auto reader = StartReader(six);
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  w.Identify6C->click();
  w.Read6CMem->setCurrentIndex(sim::kTidBank);
  w.Read6CLength->setCurrentIndex(3);  // "8"
  w.Read6C->click();
  w.btnRead->click();
  w.btnRead->click();
  w.btnSecurity->click();
  const struct {
    int page;
    const char* file;
  } pages[] = {{1, "single_tag"}, {2, "multi_tag"}, {3, "device_address"}, {4, "card_security"}};
  for (const auto& p : pages) {
    w.PageControl1->setCurrentIndex(p.page);
    QApplication::processEvents();
    Save(w.grab(), p.file);
  }
}

// The box of a failed connect with its detail line, then the window with
// its status line after a connect.
void ConnectFailure() {
  SceneHome home;
  MessageCapture messages;
  std::unique_ptr<sim::VirtualReader> reader;  // started after the window, closed after it
  TmainFrm w;
  SerialPort->SetReplyLimitForTesting(1000);
  reader = StartReader();
  reader->ReplyNextWith({});
  w.show();
  w.Connect->click();
  Require(messages.Details().size() == 1, "a failed connect says why");
  QMessageBox box(QMessageBox::NoIcon, QString(),
                  MessageBoxText(messages.Messages()[0], messages.Details()[0]), QMessageBox::Ok,
                  &w);
  box.setTextFormat(Qt::PlainText);
  box.show();
  QApplication::processEvents();
  Save(box.grab(), "connect_failure_detail");
  box.close();
  w.Connect->click();
  QApplication::processEvents();
  Save(w.grab(), "status_line");
}

// The single-tag page after "Edit", its note on the status line.
void EditNote() {
  SceneHome home;
  auto reader = StartReader();
  MessageCapture messages;
  TmainFrm w;
  Connect(w, messages);
  w.show();
  ShowPage(w, 1);
  Click(w.Write6C);
  QApplication::processEvents();
  Save(w.grab(), "edit_note");
}

// The tag table and the frame log after real exchanges: a parameter read,
// a memory read, six inventory reads and one without a reply.
void TagTableAndFrameLog() {
  SceneHome home;
  sim::Options unpaced;
  unpaced.paced = false;
  auto reader = StartReader(unpaced);
  MessageCapture messages;
  TmainFrm w;
  Connect(w, messages);
  w.show();
  SerialPort->SetReplyLimitForTesting(300);
  w.ReadPara->click();
  w.PageControl1->setCurrentIndex(1);
  w.Read6CMem->setCurrentIndex(2);
  w.Read6C->click();
  reader->SetTagCount(4);
  w.PageControl1->setCurrentIndex(2);
  for (int i = 0; i < 6; ++i) {
    reader->SetTagCount(i % 2 ? 4 : 3);
    w.btnRead->click();
    RunEventsFor(150);
  }
  reader->SetFault(sim::Fault::NoReply);
  w.btnRead->click();
  reader->ClearFault();
  w.PageControl1->setCurrentIndex(TmainFrm::kTagTablePage);
  w.TagTable->Refresh();
  QApplication::processEvents();
  Save(w.grab(), "tag_table");
  w.FrameLog->resize(1000, 460);
  w.FrameLog->ShowAndRaise();
  QApplication::processEvents();
  Save(w.FrameLog->grab(), "frame_log");
}

// A folder standing in for /dev and /sys/class/tty with one USB serial
// adapter, for the life of the object.
class FakeDevices {
 public:
  explicit FakeDevices(const std::string& root) {
    const fs::path dev = root + "/dev", sys = root + "/sys";
    const fs::path usb = sys / "devices/usb1/1-ttyUSB0";
    fs::create_directories(dev / "serial/by-id");
    fs::create_directories(usb / "1-1:1.0/ttyUSB0");
    fs::create_directories(sys / "class/tty/ttyUSB0");
    std::ofstream(dev / "ttyUSB0").put('x');
    std::ofstream(usb / "product") << "FT232R USB UART\n";
    fs::create_symlink(usb / "1-1:1.0/ttyUSB0", sys / "class/tty/ttyUSB0/device");
    fs::create_symlink("../../ttyUSB0",
                       dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    SetPortRootsForTesting(dev.string(), (sys / "class/tty").string());
  }
  ~FakeDevices() { SetPortRootsForTesting("/dev", "/sys/class/tty"); }
};

// The window with its port list open. The open list is a window of its
// own: both are drawn where they lie on the screen, on a canvas as large as
// the two together.
void PortList() {
  SceneHome home;
  FakeDevices devices(home.Path());
  MessageCapture messages;
  TmainFrm w;
  w.show();
  QApplication::processEvents();
  w.com_port->showPopup();
  QApplication::processEvents();
  QWidget* popup = w.com_port->view()->window();
  Require(popup->isVisible(), "the port list opens");
  const QRect window(w.mapToGlobal(QPoint(0, 0)), w.size());
  const QRect list(popup->mapToGlobal(QPoint(0, 0)), popup->size());
  const QRect canvas = window.united(list);
  QPixmap picture(canvas.size());
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawPixmap(window.topLeft() - canvas.topLeft(), w.grab());
  painter.drawPixmap(list.topLeft() - canvas.topLeft(), popup->grab());
  painter.end();
  w.com_port->hidePopup();
  Save(picture, "port_list");
}

// A message box as the window shows it, drawn on its own.
void SaveBox(QWidget* parent, const MessageCapture& messages, const char* name) {
  Require(!messages.Messages().isEmpty(), std::string(name) + ": a message to draw");
  QMessageBox box(QMessageBox::NoIcon, QString(),
                  MessageBoxText(messages.Messages().last(), messages.Details().last()),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.show();
  QApplication::processEvents();
  Save(box.grab(), name);
}

// "Fail to read!" with its reason under it (no tag in the field).
void ReadFailure() {
  SceneHome home;
  sim::Options none;
  none.tagCount = 0;
  auto reader = StartReader(none);
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  ShowPage(w, 1);
  Click(w.Identify6C);
  SaveBox(&w, messages, "read_failure_detail");
}

// "Compose EPC…" with a serial too big for SGTIN-96: the whole reason,
// its remedy included.
void ComposeReason() {
  SceneHome home;
  auto reader = StartReader();
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  ShowPage(w, 1);
  Click(w.findChild<QPushButton*>("ComposeEpc"));
  auto* dialog = w.findChild<ui::window::ComposeEpcDialog*>();
  Require(dialog != nullptr, "Compose EPC opens");
  QTest::keyClicks(dialog->Key, "80614141123458");
  QTest::keyClicks(dialog->Serial, "274877906944");
  QApplication::processEvents();
  Save(dialog->grab(), "compose_epc_reason");
  dialog->close();
}

// The system setup page after "Save" with the factory defaults: where the
// page's values come from, and what "Save" wrote.
void SaveNote() {
  SceneHome home;
  auto reader = StartReader();
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  Click(w.WritePara);
  QApplication::processEvents();
  Save(w.grab(), "save_note");
}

// The status line after "Edit address".
void AddressNote() {
  SceneHome home;
  auto reader = StartReader();
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  ShowPage(w, 3);
  w.edtNewSerialNo2->setText("02");
  Click(w.btnSetAddress);
  QApplication::processEvents();
  Save(w.grab(), "address_note");
}

// Two network readers on one host and port, one of each kind: the closed
// box shows the kind of the chosen one.
void NetworkReaders() {
  SceneHome home;
  ui::window::RememberNetworkPort("rfc2217://192.168.1.50:4001");
  ui::window::RememberNetworkPort("tcp://192.168.1.50:4001");
  MessageCapture messages;
  TmainFrm w;
  w.show();
  ui::window::SelectPort(w.com_port, "rfc2217://192.168.1.50:4001");
  QApplication::processEvents();
  Save(w.grab(QRect(0, w.com_port->mapTo(&w, QPoint(0, 0)).y() - 8, w.width(), 40)),
       "network_kind");
}

// "Region…": the EU lower band on the reader's grid, and the setup page
// with the region on its button and the preset on its controls.
void RegionChoice() {
  SceneHome home;
  ui::window::StoreRegionChoice({QStringLiteral("eu"), {6, 1}});
  auto reader = StartReader();
  MessageCapture messages;
  TmainFrm w;
  w.show();
  Connect(w, messages);
  ui::window::RegionDialog dialog(&w, ui::window::StoredRegionChoice(), [&](const auto& preset) {
    w.FreqOption1->setChecked(!preset.hopping);
    w.FixFreq->setCurrentIndex(preset.channels.front());
  });
  dialog.show();
  Click(dialog.findChild<QPushButton*>("applyPreset"));
  QApplication::processEvents();
  Save(dialog.grab(), "region_dialog");
  dialog.close();
  Save(w.grab(), "region_setup");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: uhfdesk-screenshots DIR  (writes DIR/*.png)\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing here may read or write the user's own settings or COM links:
  // the whole program keeps them in a folder of its own, set before Qt
  // looks up the configuration folder; each scene then has its own.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  out = QDir(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "uhfdesk-screenshots: cannot make %s\n", argv[1]);
    return 1;
  }
  const std::function<void()> scenes[] = {
      SystemSetup, FilledPages, ConnectFailure, EditNote,       PortList,      TagTableAndFrameLog,
      ReadFailure, SaveNote,    AddressNote,    NetworkReaders, ComposeReason, RegionChoice};
  for (const auto& scene : scenes) {
    try {
      scene();
    } catch (const SceneFailed& failed) {
      std::fprintf(stderr, "uhfdesk-screenshots: failed: %s\n", failed.what.c_str());
      return 1;
    }
  }
  return failures ? 1 : 0;
}
