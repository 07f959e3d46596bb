// SPDX-License-Identifier: Apache-2.0
// The window tests need a QApplication; they run on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No test may read or write the user's own settings or COM links: the
  // whole program keeps them in a folder of its own, set before anything
  // (Qt included) looks up the configuration folder.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, config.path());
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
