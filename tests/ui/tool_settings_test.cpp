// SPDX-License-Identifier: Apache-2.0
// The tool's own settings file: read when it is a sound file, and otherwise
// left alone (defaults, one note) without ever holding up the start.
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

    // Should the tool wait on the FIFO, a writer that opens and closes it
    // (again for every open) lets it go on, so the failure shows instead of
    // a hang.
    std::atomic<bool> done = false, rescued = false;
    std::thread watchdog([&] {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() < giveUp) continue;
        const int fd = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          rescued = true;
          ::close(fd);
        }
      }
    });
    NoteCapture notes;
    const QString first = StartPassword();
    const QString second = StartPassword();
    done = true;
    watchdog.join();

    EXPECT_FALSE(rescued) << "start-up waited on the settings file";
    EXPECT_EQ(first, kFactoryPassword);
    EXPECT_EQ(second, kFactoryPassword);
    ASSERT_EQ(notes.Notes().size(), 1) << "one note, however often the settings are read";
    EXPECT_TRUE(notes.Notes().front().contains(QString::fromStdString(File())));
  }
}

}  // namespace
