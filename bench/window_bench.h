// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the window benchmarks share: an offscreen window with a settings
// folder of its own, connected to an in-process virtual reader and showing
// the multi-tag page.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/window/main_window.h"

// Before the QApplication: offscreen unless a platform is asked for, and a
// fresh settings folder (returned, for removal at the end).
inline std::string PrepareWindowBench() {
  if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char folder[] = "/tmp/uhfdesk-bench-XXXXXX";
  const std::string home = ::mkdtemp(folder);
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  return home;
}

// Starts the reader on the in-process line "sim" and leaves the window as
// "Connect reader" does, on the multi-tag page; false (said on stderr) when
// either fails.
inline bool ConnectToInProcessReader(TmainFrm& window, sim::VirtualReader& reader) {
  if (!reader.StartInProcess("sim")) {
    std::fprintf(stderr, "cannot start the in-process virtual reader\n");
    return false;
  }
  window.show();
  if (!SerialPort->Open("sim", 9600)) {
    std::fprintf(stderr, "cannot open the in-process line\n");
    return false;
  }
  window.ReaderAddress = reader.Address();
  window.Connect->setEnabled(false);
  window.DisConnect->setEnabled(true);
  window.PageControl1->setCurrentWidget(window.TabSheet5);
  return true;
}
