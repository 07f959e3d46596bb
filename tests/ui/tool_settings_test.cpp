// SPDX-License-Identifier: Apache-2.0
// The tool's own settings file and the window's window.ini: read when it is
// a sound file, and otherwise left alone (defaults, one note) without ever
// holding up the start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ui/settings/tool_settings.h"
#include "ui/settings/window_state.h"
#include "ui/window/port_choices.h"
#include "window_support.h"

using ui::settings::StartPassword;

namespace {

const QString kFactoryPassword = "9427";
const char kSettingsText[] = "[encryption]\nstartPassword=1111\n";

// Collects the warnings the tool writes while it lives.
class NoteCapture {
 public:
  NoteCapture() {
    active_ = this;
    previous_ = qInstallMessageHandler(&NoteCapture::Handle);
  }
  ~NoteCapture() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  NoteCapture(const NoteCapture&) = delete;
  NoteCapture& operator=(const NoteCapture&) = delete;
  const QStringList& Notes() const { return notes_; }

 private:
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (active_) active_->notes_.append(text);
  }
  static inline NoteCapture* active_ = nullptr;
  QtMessageHandler previous_;
  QStringList notes_;
};

// Runs work; should it wait on a FIFO at path, a writer that opens and
// closes it (again for every open) lets it go on, so the failure shows
// instead of a hang. False when that was needed.
bool EndsWithoutAWriter(const std::string& path, const std::function<void()>& work) {
  std::atomic<bool> done = false, rescued = false;
  std::thread watchdog([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() < giveUp) continue;
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        rescued = true;
        ::close(fd);
      }
    }
  });
  work();
  done = true;
  watchdog.join();
  return !rescued;
}

class ToolSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both ways of finding the file lead into this test's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(home.dir()));
    std::filesystem::create_directories(home.dir() + "/uhfdesk");
  }
  std::string File() const { return home.dir() + "/uhfdesk/uhfdesk.ini"; }
  void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }

  TempConfigHome home;
};

TEST_F(ToolSettingsTest, SoundFileIsReadAndAMissingOneGivesTheDefault) {
  NoteCapture notes;
  EXPECT_EQ(StartPassword(), kFactoryPassword);  // no file
  Write(kSettingsText);
  EXPECT_EQ(StartPassword(), "1111");
  std::filesystem::rename(File(), home.dir() + "/uhfdesk/real.ini");
  std::filesystem::create_symlink("real.ini", File());
  EXPECT_EQ(StartPassword(), "1111") << "through a link";
  EXPECT_TRUE(notes.Notes().isEmpty());
}

TEST_F(ToolSettingsTest, OnlyARegularFileOfSaneSizeIsOpened) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"large file",
       [](const std::string& path) {
         std::ofstream(path) << kSettingsText << ';' << std::string(70 * 1024, 'x') << '\n';
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(File());
    c.make(File());

    NoteCapture notes;
    QString first, second;
    EXPECT_TRUE(EndsWithoutAWriter(File(), [&] {
      first = StartPassword();
      second = StartPassword();
    })) << "start-up waited on the settings file";
    EXPECT_EQ(first, kFactoryPassword);
    EXPECT_EQ(second, kFactoryPassword);
    ASSERT_EQ(notes.Notes().size(), 1) << "one note, however often the settings are read";
    EXPECT_TRUE(notes.Notes().front().contains(QString::fromStdString(File())));
  }
}

TEST_F(ToolSettingsTest, TheWindowsOwnFileIsNeitherReadNorWrittenUnlessSound) {
  const std::string windowIni = home.dir() + "/uhfdesk/window.ini";
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"endless device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"large file",
       [](const std::string& path) {
         std::ofstream(path) << "[port]\nlast=COM3\n;" << std::string(2 * 1024 * 1024, 'x') << '\n';
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(windowIni);
    c.make(windowIni);
    NoteCapture notes;
    QStringList remembered;
    EXPECT_TRUE(EndsWithoutAWriter(windowIni, [&] {
      ui::window::RememberNetworkPort(QStringLiteral("tcp://door:4001"));
      remembered = ui::window::RememberedNetworkPorts();
    })) << "the window waited on window.ini";
    EXPECT_TRUE(remembered.isEmpty());
    ASSERT_EQ(notes.Notes().size(), 1) << notes.Notes().join('\n').toStdString();
    EXPECT_TRUE(notes.Notes().front().contains(QString::fromStdString(windowIni)));
  }
}

TEST_F(ToolSettingsTest, OfManyRememberedReadersTheEightNewestCountEachOnce) {
  // 40,000 names (within the size a settings file may have), each twice in
  // a row: the first eight distinct ones count.
  std::string list;
  for (int i = 0; i < 20000; ++i)
    for (int twice = 0; twice < 2; ++twice)
      list += "tcp://10.0.0.1:" + std::to_string(1000 + i) + " ";
  ui::settings::StoreWindowState(QStringLiteral("network/recent"), QString::fromStdString(list));
  QStringList expected;
  for (int i = 0; i < 8; ++i) expected << QStringLiteral("tcp://10.0.0.1:%1").arg(1000 + i);
  EXPECT_EQ(ui::window::RememberedNetworkPorts(), expected);
  // Written back, the list holds those eight alone.
  ui::window::RememberNetworkPort(QStringLiteral("tcp://10.0.0.1:1003"));
  EXPECT_EQ(ui::settings::WindowStateValue(QStringLiteral("network/recent")).toString().count(' '),
            7);
}

}  // namespace
