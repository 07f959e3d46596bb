// SPDX-License-Identifier: Apache-2.0
#pragma once
// The base of the window tests: a private configuration folder (so COMn
// and the tool's settings are the test's own), a message capture, a
// virtual reader published as a COM port and the window itself.
#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_support.h"

template <class Base = ::testing::Test>
class WindowFixture : public Base {
 protected:
  WindowFixture() {
    // The tool's settings come from this test's folder, never the user's.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(home.dir()));
  }

  // A fresh virtual reader on a pseudo-terminal, published as COMn.
  void StartReader(sim::Options options = {}, int com = 1) {
    reader = std::make_unique<sim::VirtualReader>(options);
    ASSERT_TRUE(reader->Start());
    ASSERT_TRUE(reader->PublishAsCom(com));
  }
  // A fresh window; the earlier one closes its port first. Its link waits
  // replyLimitMs for a reply when that is set.
  void OpenWindow() {
    w.reset();
    w = std::make_unique<TmainFrm>();
    if (replyLimitMs > 0) SerialPort->SetReplyLimitForTesting(replyLimitMs);
  }
  // "Connect reader" on the reader published as the chosen port, which
  // must succeed; what was said and sent so far is then forgotten.
  void ConnectReader() {
    w->Connect->click();
    ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    Forget();
  }
  // Reader, window and connection, the start of most page tests.
  void StartConnected(sim::Options options = {}) {
    ASSERT_NO_FATAL_FAILURE(StartReader(options));
    OpenWindow();
    ASSERT_NO_FATAL_FAILURE(ConnectReader());
  }
  // Forgets the messages shown and the frames the reader received.
  void Forget() {
    messages.Clear();
    if (reader) reader->ClearReceived();
  }

  int replyLimitMs = 0;  // 0: the link's own limit
  TempConfigHome home;
  ui::widgets::MessageCapture messages;
  std::unique_ptr<sim::VirtualReader> reader;
  std::unique_ptr<TmainFrm> w;  // after the reader: closes its link first
};

using WindowTest = WindowFixture<>;
