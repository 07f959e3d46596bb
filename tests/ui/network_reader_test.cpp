// SPDX-License-Identifier: Apache-2.0
// "Network reader…" in the port box: the dialog answered by keyboard and
// mouse, the connection over TCP to a listening virtual reader, the note
// in the status line, and the reader remembered as an item of the list
// once it has connected (and taken off it again).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "link/serial.h"
#include "port/net_port.h"
#include "port/net_support.h"
#include "sim/tcp_listener.h"
#include "ui/widgets/port_combo_box.h"
#include "ui/window/network_reader_dialog.h"
#include "ui/window/port_choices.h"
#include "window_fixture.h"

using ui::window::NetworkReaderDialog;
using ui::window::RememberedNetworkPorts;
using ui::window::RememberedPort;
using ui::window::RememberNetworkPort;
using ui::window::SelectPort;

namespace {

class NetworkReaderTest : public WindowTest {
 protected:
  void SetUp() override {
    sim::Options options;
    options.paced = false;
    reader = std::make_unique<sim::VirtualReader>(options);
    std::string error;
    ASSERT_TRUE(listener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
    reader->StartForClients();
    listener.Start(
        [this](std::unique_ptr<port::Port> line) { return reader->AttachClient(std::move(line)); },
        nullptr);
    const std::string name = listener.Name();
    portNumber = std::stoi(name.substr(name.rfind(':') + 1));
  }
  void TearDown() override {
    w.reset();
    listener.Stop();
  }

  // Chooses "Network reader…" with the keyboard (End: the last item) and
  // answers the dialog: typed host and port, the kind, then Connect (or
  // Cancel); then waits for the connect, which runs in the background,
  // unless told not to.
  void AskFor(const QString& host, int number, bool rfc2217, bool cancel = false,
              bool wait = true) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<NetworkReaderDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* hostField = dialog->findChild<QLineEdit*>(QStringLiteral("host"));
      QTest::keyClicks(hostField, host);
      auto* portField = dialog->findChild<QSpinBox*>(QStringLiteral("port"));
      portField->setFocus();
      QTest::keyClick(portField, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(portField, QString::number(number));
      if (rfc2217)
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("kind")), Qt::Key_Down);
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      QTest::mouseClick(buttons->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok),
                        Qt::LeftButton);
      answered = true;
    });
    w->com_port->setFocus();
    QTest::keyClick(w->com_port, Qt::Key_End);
    EXPECT_TRUE(answered);
    if (wait) WaitForConnect();
  }
  void WaitForConnect() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !w->ConnectInProgress(); }, 10000));
  }

  sim::TcpListener listener;
  int portNumber = 0;
};

TEST_F(NetworkReaderTest, AskedConnectedNotedAndRemembered) {
  OpenWindow();
  const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(portNumber);
  AskFor(QStringLiteral("127.0.0.1"), portNumber, false);
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  EXPECT_EQ(w->com_port->currentText(), name);
  EXPECT_TRUE(
      w->StatusLine->text().contains(QString::fromUtf8("network line \u2014 not exclusive")))
      << w->StatusLine->text().toStdString();
  EXPECT_EQ(RememberedNetworkPorts(), QStringList{name});
  EXPECT_EQ(RememberedPort(), name);
  // In the form uhfctl ports reads.
  std::ifstream file(home.dir() + "/uhfdesk/window.ini");
  const std::string ini((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(ini.find("[network]\nrecent=" + name.toStdString() + "\n"), std::string::npos) << ini;

  // The next start chooses it again, as an item of the list.
  OpenWindow();
  EXPECT_EQ(w->com_port->currentText(), name);
  EXPECT_GE(w->com_port->findText(QString::fromUtf8("Network reader\u2026")), 0);
}

TEST_F(NetworkReaderTest, CancelKeepsTheEarlierChoiceAndRefusalSaysWhy) {
  OpenWindow();
  w->com_port->setCurrentIndex(2);
  AskFor(QStringLiteral("127.0.0.1"), portNumber, false, true);
  EXPECT_EQ(w->com_port->currentText(), "COM3");
  EXPECT_TRUE(messages.Messages().isEmpty());
  EXPECT_TRUE(RememberedNetworkPorts().isEmpty());

  listener.Stop();  // nothing listens there any more
  AskFor(QStringLiteral("127.0.0.1"), portNumber, true);
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  ASSERT_EQ(messages.Details().size(), 1);
  EXPECT_TRUE(messages.Details()[0].contains("connection refused"))
      << messages.Details()[0].toStdString();
  // Not remembered: only readers that connected are. It stays chosen for
  // another try.
  EXPECT_TRUE(RememberedNetworkPorts().isEmpty());
  EXPECT_EQ(w->com_port->currentText(), QStringLiteral("rfc2217://127.0.0.1:%1").arg(portNumber));
  OpenWindow();
  EXPECT_LT(w->com_port->findText(QStringLiteral("rfc2217://127.0.0.1:%1").arg(portNumber)), 0);
}

// Through a device server the window's failures speak of the server: a
// silent reader behind it, or a raw TCP port asked for as RFC 2217 (the
// hint names the dialog's "Kind").
TEST_F(NetworkReaderTest, ConnectFailuresSpeakOfTheDeviceServer) {
  replyLimitMs = 300;
  OpenWindow();
  reader->SetFault(sim::Fault::NoReply);
  AskFor(QStringLiteral("127.0.0.1"), portNumber, false);
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  EXPECT_TRUE(messages.Details()[0].contains("through the device server"))
      << messages.Details()[0].toStdString();
  EXPECT_FALSE(messages.Details()[0].contains("wiring")) << messages.Details()[0].toStdString();

  // A raw TCP port of its own (the first one serves one client at a time).
  sim::VirtualReader other({.paced = false});
  sim::TcpListener otherListener;
  std::string error;
  ASSERT_TRUE(otherListener.Listen(*sim::ParseListenAddress("0"), &error)) << error;
  other.StartForClients();
  otherListener.Start(
      [&](std::unique_ptr<port::Port> line) { return other.AttachClient(std::move(line)); },
      nullptr);
  const std::string otherName = otherListener.Name();
  messages.Clear();
  AskFor(QStringLiteral("127.0.0.1"), std::stoi(otherName.substr(otherName.rfind(':') + 1)), true);
  w.reset();
  otherListener.Stop();
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  const QString detail = messages.Details()[0];
  EXPECT_TRUE(detail.contains("no RFC 2217 answer")) << detail.toStdString();
  EXPECT_TRUE(detail.contains("choose Kind \"Raw TCP\"")) << detail.toStdString();
  EXPECT_FALSE(detail.contains("try tcp://")) << detail.toStdString();
}

// Two readers on one HOST:PORT, one of each kind: the closed box tells them
// apart; either can be taken off the list, by the Delete key in the open
// list or by its context menu.
TEST_F(NetworkReaderTest, ClosedBoxShowsTheKindAndEntriesCanBeRemoved) {
  const QString raw = QStringLiteral("tcp://127.0.0.1:%1").arg(portNumber);
  const QString telnet = QStringLiteral("rfc2217://127.0.0.1:%1").arg(portNumber);
  RememberNetworkPort(telnet);
  RememberNetworkPort(raw);
  OpenWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto* box = static_cast<ui::widgets::PortComboBox*>(w->com_port);
  SelectPort(box, raw);
  const QString rawShown = box->ClosedText();
  SelectPort(box, telnet);
  const QString telnetShown = box->ClosedText();
  EXPECT_NE(rawShown, telnetShown);
  EXPECT_TRUE(rawShown.startsWith("TCP ")) << rawShown.toStdString();
  EXPECT_TRUE(telnetShown.startsWith("RFC2217 ")) << telnetShown.toStdString();

  // Delete on the highlighted entry of the open list.
  box->showPopup();
  QAbstractItemView* list = box->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  list->setCurrentIndex(list->model()->index(box->findData(raw), 0));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(RememberedNetworkPorts(), QStringList{telnet});
  EXPECT_LT(box->findData(raw), 0);
  // Delete on any other port removes nothing.
  const int count = box->count();
  list->setCurrentIndex(list->model()->index(0, 0));  // COM1
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(box->count(), count);

  // The context menu of the other one.
  const QRect item = list->visualRect(list->model()->index(box->findData(telnet), 0));
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      menu->actionGeometry(menu->actions()[0]).center());
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, item.center(),
                          list->viewport()->mapToGlobal(item.center()));
  QApplication::sendEvent(list->viewport(), &click);
  EXPECT_TRUE(RememberedNetworkPorts().isEmpty());
  EXPECT_LT(box->findData(telnet), 0);
  box->hidePopup();
}

// A reader that serves someone else says so; one that drops while the
// window is idle is noticed without any operation.
TEST_F(NetworkReaderTest, ABusyReaderSaysSoAndOneThatDropsIsNoticedWhileIdle) {
  OpenWindow();
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  auto other = std::make_unique<TSerial>();
  ASSERT_TRUE(other->Open(listener.Name(), 9600));
  ASSERT_TRUE(other->SendAndWait(identify, 7));
  AskFor(QStringLiteral("127.0.0.1"), portNumber, false);
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  ASSERT_EQ(messages.Details().size(), 1);
  EXPECT_TRUE(messages.Details()[0].contains("has a client already"))
      << messages.Details()[0].toStdString();

  other.reset();
  // Served once the other client's line is gone.
  for (int i = 0; i < 100 && messages.Messages() != QStringList{"Connecting succeed!"}; ++i) {
    messages.Clear();
    QTest::qWait(20);
    QTest::mouseClick(w->Connect, Qt::LeftButton);
    WaitForConnect();
  }
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  messages.Clear();
  listener.Stop();
  reader->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(!messages.Messages().isEmpty(), 8000);
  EXPECT_EQ(messages.Messages()[0],
            QStringLiteral("Reader disconnected: tcp://127.0.0.1:%1").arg(portNumber));
}

// The connect runs off the window thread: while a device server stays
// silent through the RFC 2217 set-up the window paints and answers, says
// "Connecting to …" and offers Cancel, which ends the attempt at once: no
// message then or later, nothing opened, "Connect reader" ready again.
TEST_F(NetworkReaderTest, ASlowConnectLeavesTheWindowAnsweringAndCanBeCancelled) {
  nettest::ScriptedServer silent([](int, const std::atomic<bool>& stop) {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  OpenWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.port());
  AskFor(QStringLiteral("127.0.0.1"), silent.port(), true, false, false);
  ASSERT_TRUE(w->ConnectInProgress());
  EXPECT_EQ(w->StatusLine->text(), "Connecting to " + name + QChar(0x2026));

  QProgressDialog* wait = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        wait = w->findChild<QProgressDialog*>(QStringLiteral("connectWait"));
        return wait && wait->isVisible();
      },
      2000));
  EXPECT_EQ(wait->labelText(), "Connecting to " + name + QChar(0x2026));
  // The window paints meanwhile.
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } count;
  w->StatusLine->installEventFilter(&count);
  w->StatusLine->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return count.paints > 0; }, 2000));
  w->StatusLine->removeEventFilter(&count);
  ASSERT_TRUE(w->ConnectInProgress());

  auto* cancel = wait->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(w->ConnectInProgress());
  EXPECT_TRUE(w->Connect->isEnabled());
  EXPECT_FALSE(SerialPort->IsOpen());
  EXPECT_TRUE(w->StatusLine->text().contains("connecting to " + name + " cancelled"))
      << w->StatusLine->text().toStdString();
  // The attempt ends by itself later and nothing of it reaches the window.
  QTest::qWait(port::kConnectLimitMs + 500);
  EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('|').toStdString();
  EXPECT_FALSE(SerialPort->IsOpen());
  EXPECT_TRUE(RememberedNetworkPorts().isEmpty());

  // A window closed during an attempt leaves it to end by itself.
  QTest::mouseClick(w->Connect, Qt::LeftButton);
  ASSERT_TRUE(w->ConnectInProgress());
  w->close();
  w.reset();
  QTest::qWait(port::kConnectLimitMs + 500);
  EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('|').toStdString();
}

}  // namespace
