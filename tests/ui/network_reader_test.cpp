// SPDX-License-Identifier: Apache-2.0
// "Network reader…" in the port box: the dialog answered by keyboard and
// mouse, the connection over TCP to a listening virtual reader, the note
// in the status line, and the reader remembered as an item of the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "link/serial.h"
#include "sim/tcp_listener.h"
#include "ui/window/network_reader_dialog.h"
#include "ui/window/port_choices.h"
#include "window_fixture.h"

using ui::window::NetworkReaderDialog;
using ui::window::RememberedNetworkPorts;
using ui::window::RememberedPort;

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
  // Cancel).
  void AskFor(const QString& host, int number, bool rfc2217, bool cancel = false) {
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
  EXPECT_EQ(RememberedNetworkPorts(),
            QStringList{QStringLiteral("rfc2217://127.0.0.1:%1").arg(portNumber)});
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
  }
  ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  messages.Clear();
  listener.Stop();
  reader->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(!messages.Messages().isEmpty(), 8000);
  EXPECT_EQ(messages.Messages()[0],
            QStringLiteral("Reader disconnected: tcp://127.0.0.1:%1").arg(portNumber));
}

}  // namespace
