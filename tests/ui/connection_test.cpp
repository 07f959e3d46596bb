// SPDX-License-Identifier: Apache-2.0
// "Connect reader", "Disconnect" and the page guard, against the virtual
// reader on a pseudo-terminal published as a COM port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/serial.h"
#include "sim/pseudo_terminal.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"
#include "window_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kIdentifyFrame = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
const QString kNote = QString::fromUtf8("Note\xEF\xBC\x9ASet workmode to 'command'");
constexpr int kShortReplyLimitMs = 1000;  // no test here waits for it

class ConnectionTest : public WindowTest {
 protected:
  ConnectionTest() { replyLimitMs = kShortReplyLimitMs; }
  void SetUp() override { OpenWindow(); }

  void ExpectConnected(bool connected) {
    EXPECT_EQ(w->Connect->isEnabled(), !connected);
    EXPECT_EQ(w->DisConnect->isEnabled(), connected);
    ExpectOperationsEnabled(connected);
  }
  void ExpectOperationsEnabled(bool enabled) {
    EXPECT_EQ(w->ReadPara->isEnabled(), enabled);
    EXPECT_EQ(w->WritePara->isEnabled(), enabled);
    EXPECT_EQ(w->DefaultPara->isEnabled(), enabled);
    EXPECT_EQ(w->TabSheet2->isEnabled(), enabled);
  }
};

TEST_F(ConnectionTest, ConnectShowsVersionAndAddress) {
  const struct {
    std::uint16_t address;
    const char* version;
    const char* highBox;
    const char* lowBox;
  } cases[] = {{1, "V1.02", "00", "01"}, {12345, "V2.10", "30", "39"}, {65535, "Z", "FF", "FF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    StartReader({.address = c.address, .version = c.version});
    OpenWindow();
    messages.Clear();

    w->Connect->click();

    EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    EXPECT_EQ(w->VerNumber->text(), QString("Ver") + c.version);
    EXPECT_EQ(w->ReaderAddress, c.address);
    EXPECT_EQ(w->edtOldSerialNo1->text(), c.highBox);
    EXPECT_EQ(w->edtOldSerialNo2->text(), c.lowBox);
    ExpectConnected(true);
    EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kIdentifyFrame});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left behind";
  }
}

TEST_F(ConnectionTest, StatusByteOfTheReplyIsNotExamined) {
  StartReader();
  reader->SetFault(sim::Fault::Status01);
  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  ExpectConnected(true);
}

TEST_F(ConnectionTest, PortThatDoesNotExistFailsAtOnce) {
  home.MapCom(1, "/nonexistent/uhfdesk-tty");
  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  EXPECT_FALSE(SerialPort->IsOpen());
  EXPECT_FALSE(SerialPort->ReceiverStarted()) << "no exchange may run";
  ExpectConnected(false);
  EXPECT_EQ(w->VerNumber->text(), "VerNumber");
}

TEST_F(ConnectionTest, SilentReaderFailsAfterTheFullWaitAndKeepsThePortOpen) {
  StartReader();
  reader->SetFault(sim::Fault::NoReply);
  SerialPort->SetReplyLimitForTesting(TSerial::kReplyLimitMs);

  const auto start = std::chrono::steady_clock::now();
  w->Connect->click();
  const auto waited = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  // The real limit was waited out (the link's clock counts whole milliseconds).
  EXPECT_GE(waited, std::chrono::milliseconds(TSerial::kReplyLimitMs - 5));
  EXPECT_TRUE(SerialPort->IsOpen());
  EXPECT_TRUE(w->Connect->isEnabled());
  EXPECT_FALSE(w->DisConnect->isEnabled());
  ExpectOperationsEnabled(false);
  EXPECT_EQ(reader->ReceivedFrames(), std::vector<Bytes>{kIdentifyFrame});

  // The next attempt closes and reopens the port and succeeds.
  reader->ClearFault();
  messages.Clear();
  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  ExpectConnected(true);
}

TEST_F(ConnectionTest, DisconnectLocksAndKeepsTheIdentityUntilReconnect) {
  StartReader({.address = 7});
  w->Connect->click();
  messages.Clear();

  w->DisConnect->click();
  EXPECT_TRUE(messages.Messages().isEmpty());
  EXPECT_FALSE(SerialPort->IsOpen());
  ExpectConnected(false);
  EXPECT_EQ(w->ReaderAddress, 7);
  EXPECT_EQ(w->VerNumber->text(), "VerV1.02");
  EXPECT_EQ(w->edtOldSerialNo2->text(), "07");

  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  ExpectConnected(true);
  EXPECT_EQ(reader->ReceivedFrames(), (std::vector<Bytes>{kIdentifyFrame, kIdentifyFrame}));
}

TEST_F(ConnectionTest, ChosenPortIsOpened) {
  StartReader({}, 8);
  w->com_port->setCurrentIndex(7);  // "COM8"
  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
}

TEST_F(ConnectionTest, PageGuardBeforeAndAfterConnecting) {
  for (int page = 1; page <= 4; ++page) {
    w->PageControl1->setCurrentIndex(page);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0) << "page " << page;
  }
  EXPECT_TRUE(messages.Messages().isEmpty()) << "springs back silently";

  StartReader();
  w->Connect->click();
  messages.Clear();
  for (int page : {1, 2, 3, 4, 0, 1}) {
    w->PageControl1->setCurrentIndex(page);
    EXPECT_EQ(w->PageControl1->currentIndex(), page);
  }
  // One note per visit to pages 1 to 4, none for page 0.
  EXPECT_EQ(messages.Messages(), QStringList(5, kNote));

  w->PageControl1->setCurrentIndex(0);
  w->DisConnect->click();
  messages.Clear();
  w->PageControl1->setCurrentIndex(3);
  EXPECT_EQ(w->PageControl1->currentIndex(), 0);
  EXPECT_TRUE(messages.Messages().isEmpty());
}

// Polling stops with the connection: a tick on a closed port would hold the
// window for the whole reply wait, again and again.
TEST_F(ConnectionTest, DisconnectAndFailedConnectStopPolling) {
  const auto pollOn = [&] {
    w->txtMulti->setText("50");
    w->btnPoll->setChecked(true);
    w->btnPollClick();
    ASSERT_TRUE(w->Timer1->isActive());
  };
  const auto expectPollOff = [&] {
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->btnPoll->isChecked());
  };
  StartReader();
  {
    SCOPED_TRACE("Disconnect");
    w->Connect->click();
    pollOn();
    w->DisConnect->click();
    expectPollOff();
  }
  {
    SCOPED_TRACE("reader silent");
    SerialPort->SetReplyLimitForTesting(300);
    reader->SetFault(sim::Fault::NoReply);
    pollOn();
    w->Connect->click();
    expectPollOff();
    reader->ClearFault();
  }
  {
    SCOPED_TRACE("port missing");
    reader.reset();
    home.MapCom(1, "/nonexistent/uhfdesk-tty");
    pollOn();
    w->Connect->click();
    expectPollOff();
  }
}

TEST_F(ConnectionTest, PollTickWhileNotConnectedStartsNoExchange) {
  StartReader();
  ExchangeCounter exchanges(w->Runner());
  {
    SCOPED_TRACE("port open, identification failed");
    SerialPort->SetReplyLimitForTesting(300);
    reader->SetFault(sim::Fault::NoReply);
    w->Connect->click();
    ASSERT_TRUE(SerialPort->IsOpen());
    reader->ClearFault();
    const int before = exchanges.Count();
    w->Timer1Timer();
    EXPECT_EQ(exchanges.Count(), before);
  }
  {
    SCOPED_TRACE("after Disconnect");
    messages.Clear();
    w->Connect->click();
    ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    w->DisConnect->click();
    const int before = exchanges.Count();
    w->Timer1Timer();
    EXPECT_EQ(exchanges.Count(), before);
  }
  EXPECT_EQ(w->listData->count(), 0);
}

TEST_F(ConnectionTest, ClosingTheWindowClosesThePort) {
  StartReader();
  w->show();
  w->Connect->click();
  ASSERT_TRUE(SerialPort->IsOpen());
  w->close();
  EXPECT_FALSE(SerialPort->IsOpen());
}

std::string Text(const QString& text) { return text.toStdString(); }

// "Connecting fail!" stays the message; one line under it says why.
TEST_F(ConnectionTest, FailedConnectSaysWhy) {
  const QString kSilent = "no reply within 2 s at 9600 8N1 (check power, wiring, address)";
  {
    SCOPED_TRACE("no such device");
    home.MapCom(1, "/nonexistent/uhfdesk-tty");
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    ASSERT_EQ(messages.Details().size(), 1);
    EXPECT_TRUE(messages.Details()[0].endsWith("/com1: not found")) << Text(messages.Details()[0]);
  }
  {
    SCOPED_TRACE("not a serial device");
    Forget();
    home.MapCom(1, "/dev/null");
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    ASSERT_EQ(messages.Details().size(), 1);
    EXPECT_TRUE(messages.Details()[0].endsWith("/com1: not a serial device"))
        << Text(messages.Details()[0]);
  }
  {
    // A reader killed long ago left its link; the terminal it named may
    // be anybody's now.
    SCOPED_TRACE("link no virtual reader publishes");
    Forget();
    sim::PseudoTerminal stranger;
    ASSERT_TRUE(stranger.Open());
    std::filesystem::remove(ComLinkFolder() + "/com1");
    std::filesystem::create_symlink(stranger.slavePath, ComLinkFolder() + "/com1");
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    EXPECT_EQ(messages.Details(),
              QStringList{"COM1: no virtual reader publishes this link any more"});
  }
  StartReader();
  {
    SCOPED_TRACE("in use by another program");
    Forget();
    TSerial other;
    ASSERT_TRUE(other.Open(reader->SlavePath(), 9600));
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    ASSERT_EQ(messages.Details().size(), 1);
    EXPECT_TRUE(messages.Details()[0].contains("in use by another program"))
        << Text(messages.Details()[0]);
  }
  {
    SCOPED_TRACE("silent reader");
    Forget();
    reader->ReplyNextWith({});
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    EXPECT_EQ(messages.Details(), QStringList{kSilent});
  }
  {
    SCOPED_TRACE("bytes but no reply");
    Forget();
    std::vector<std::uint8_t> garbage(20, 0x55);
    garbage[0] = 0x01;
    reader->ReplyNextWith(garbage);
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
    EXPECT_EQ(
        messages.Details(),
        QStringList{
            "bytes arrived but no valid reply: 01 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55"});
  }
  {
    SCOPED_TRACE("success says nothing more");
    Forget();
    w->Connect->click();
    EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    EXPECT_EQ(messages.Details(), QStringList{""});
  }
}

// A device the user may not open, through the very path "Connect reader"
// takes. Run as root the check is meaningless (root opens anything), so
// the test then runs it in a copy of this program that has dropped to
// "nobody"; the copy reports through a pipe that the check ran and passed.
constexpr char kChildDevice[] = "UHF_TEST_UNPRIVILEGED_DEVICE";
constexpr char kChildReportFd[] = "UHF_TEST_UNPRIVILEGED_REPORT_FD";

// A copy of this test program that any user can run: in a fresh folder
// under /tmp, both open to all; removed again with the object.
class UnprivilegedCopy {
 public:
  UnprivilegedCopy() {
    char folder[] = "/tmp/uhfdesk-unprivileged-XXXXXX";
    if (!::mkdtemp(folder)) return;
    folder_ = folder;
    const std::string program = folder_ + "/ui_tests";
    std::error_code ec;
    std::filesystem::copy_file("/proc/self/exe", program, ec);
    if (ec || ::chmod(folder, 0755) != 0 || ::chmod(program.c_str(), 0755) != 0) return;
    path_ = program;
  }
  ~UnprivilegedCopy() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  UnprivilegedCopy(const UnprivilegedCopy&) = delete;
  UnprivilegedCopy& operator=(const UnprivilegedCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_, path_;
};

void ExpectPermissionDetail(const std::string& device, TempConfigHome& home,
                            ui::widgets::MessageCapture& messages, TmainFrm& w) {
  home.MapCom(1, device);
  w.com_port->setCurrentIndex(0);
  w.Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting fail!"});
  ASSERT_EQ(messages.Details().size(), 1);
  EXPECT_TRUE(messages.Details()[0].endsWith(
      "/com1: permission denied (add your user to the dialout group: "
      "sudo usermod -aG dialout $USER, then log in again)"))
      << Text(messages.Details()[0]);
  EXPECT_TRUE(w.Connect->isEnabled());
}

TEST_F(ConnectionTest, PermissionDeniedSaysHowToGetAccess) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(slave.c_str(), 0), 0);
    ExpectPermissionDetail(slave, home, messages, *w);
    ::close(master);
    return;
  }
  // Root: the terminal stays root's (mode 620, group tty); nobody may not open it.
  // The checkout may sit where only root may enter (/root, a 0700 folder):
  // nobody runs a copy of this program from a folder made for it.
  const UnprivilegedCopy copy;
  ASSERT_FALSE(copy.path().empty()) << "cannot copy the test program for nobody";
  std::string self = copy.path();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // Everything the child needs is made before the fork: between fork and
  // exec only plain system calls are safe.
  std::vector<std::string> env = {std::string(kChildDevice) + "=" + slave,
                                  std::string(kChildReportFd) + "=" + std::to_string(report[1]),
                                  "TMPDIR=/tmp"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=ConnectionTest.PermissionDeniedAsUnprivilegedUser";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    if (::chdir("/") != 0) ::_exit(4);  // the working folder may be out of reach too
    ::execve(self.c_str(), argv, envp.data());
    ::_exit(3);
  }
  ::close(report[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  char said[8] = {};
  const ssize_t n = ::read(report[0], said, sizeof said - 1);
  ::close(report[0]);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(std::string(said, n > 0 ? static_cast<std::size_t>(n) : 0), "passed");
}

// The unprivileged half of the test above; skipped when run on its own.
TEST_F(ConnectionTest, PermissionDeniedAsUnprivilegedUser) {
  const char* device = std::getenv(kChildDevice);
  const char* fd = std::getenv(kChildReportFd);
  if (!device || !fd) GTEST_SKIP() << "run by PermissionDeniedSaysHowToGetAccess";
  ASSERT_NE(::geteuid(), 0u);
  ExpectPermissionDetail(device, home, messages, *w);
  if (!HasFailure()) {
    EXPECT_EQ(::write(std::atoi(fd), "passed", 6), 6);
  }
}

// A reader that goes away while connected: the next exchange fails at
// once, the window closes the port, stops Poll and is no longer connected,
// with one message; a reader back on the same port connects again.
TEST_F(ConnectionTest, UnpluggedReaderDisconnectsTheWindowOnce) {
  for (const bool polling : {false, true}) {
    SCOPED_TRACE(polling ? "mid-Poll" : "Check reader");
    StartReader();
    Forget();
    w->Connect->click();
    ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    if (polling) {
      w->txtMulti->setText("50");
      w->btnPoll->setChecked(true);
      w->btnPollClick();
    }
    messages.Clear();
    reader->Vanish();  // the line's other end closes

    const auto start = std::chrono::steady_clock::now();
    if (polling)
      w->Timer1Timer();
    else
      w->ReadPara->click();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(messages.Messages(), QStringList{"Reader disconnected: COM1"});
    EXPECT_LT(took, std::chrono::milliseconds(kShortReplyLimitMs)) << "no waiting out the limit";
    EXPECT_FALSE(SerialPort->IsOpen());
    ExpectConnected(false);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->btnPoll->isChecked());
  }
  StartReader();
  messages.Clear();
  w->Connect->click();
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
}

// A reader that dies while the window is idle: no click, no exchange; the
// window's watch of the open line notices the hang-up and goes back to the
// not-connected state with the one message.
TEST_F(ConnectionTest, ReaderThatDiesWhileIdleIsNoticedWithoutAClick) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "reader killed" : "reader stopped");
    StartReader();
    Forget();
    w->Connect->click();
    ASSERT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
    messages.Clear();
    ExchangeCounter exchanges(w->Runner());
    if (killed)
      reader->Vanish();  // the line's other end closes, the link stays behind
    else
      reader->Stop();

    ProcessEventsUntil([&] { return w->Connect->isEnabled(); }, 10000);

    EXPECT_EQ(messages.Messages(), QStringList{"Reader disconnected: COM1"});
    ExpectConnected(false);
    EXPECT_FALSE(SerialPort->IsOpen());
    EXPECT_EQ(exchanges.Count(), 0) << "noticed without an exchange";
    EXPECT_EQ(w->StatusLine->text(), "not connected");
    ProcessEventsUntil([] { return false; }, 3 * TmainFrm::kLineWatchMs);
    EXPECT_EQ(messages.Messages().size(), 1) << "said once";
  }
  // While the reader lives, the watch leaves the connection alone.
  StartReader();
  messages.Clear();
  w->Connect->click();
  ProcessEventsUntil([] { return false; }, 3 * TmainFrm::kLineWatchMs);
  EXPECT_EQ(messages.Messages(), QStringList{"Connecting succeed!"});
  ExpectConnected(true);
}

// The status line under the pages: port, address and version while
// connected, and the last exchange's outcome and round trip; the pages
// keep their place and the window grows by the line's height.
TEST_F(ConnectionTest, StatusLineShowsTheConnectionAndTheLastExchange) {
  const QRect pages = w->PageControl1->geometry();
  EXPECT_EQ(pages.top(), 57);
  EXPECT_EQ(w->StatusLine->geometry().top(), pages.bottom() + 1);
  EXPECT_EQ(w->height(), pages.bottom() + 1 + w->StatusLine->height());
  EXPECT_EQ(w->StatusLine->text(), "not connected");

  StartReader({.address = 0x0102});
  w->Connect->click();
  const QString connected = w->StatusLine->text();
  EXPECT_TRUE(connected.startsWith(
      "COM1   |   address 01 02   |   VerV1.02   |   last exchange: reply in "))
      << Text(connected);

  reader->SetFault(sim::Fault::NoReply);
  w->ReadPara->click();
  EXPECT_TRUE(w->StatusLine->text().contains("last exchange: no reply after "))
      << Text(w->StatusLine->text());

  // The last exchange belonged to the connection that ended.
  w->DisConnect->click();
  EXPECT_EQ(w->StatusLine->text(), "not connected");
  EXPECT_EQ(w->StatusLine->toolTip(), "not connected");
}

}  // namespace
