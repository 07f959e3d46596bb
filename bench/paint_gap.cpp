// SPDX-License-Identifier: Apache-2.0
// How long the window goes without painting while it waits out the reply
// limit (2000 ms): the window (offscreen) asks the in-process virtual
// reader, which answers nothing, for an inventory; meanwhile a timer asks
// for a repaint every 5 ms, as a window system does while another window
// is moved over it. Prints the longest stretch without a paint (the start
// and end of the wait included) for each run and their median.
//
//   paint_gap [runs=5]
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/window_bench.h"
#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"

using ui::widgets::MessageCapture;

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the widget paints.
class PaintClock : public QObject {
 public:
  explicit PaintClock(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints.push_back(Clock::now());
    return false;
  }
  std::vector<Clock::time_point> paints;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string home = PrepareWindowBench();

  QApplication app(argc, argv);
  sim::VirtualReader reader;
  MessageCapture messages;
  TmainFrm window;
  if (!ConnectToInProcessReader(window, reader)) return 1;
  QApplication::processEvents();

  PaintClock clock(window.StatusLine);
  QTimer repaint;
  repaint.setTimerType(Qt::PreciseTimer);
  repaint.setInterval(5);
  QObject::connect(&repaint, &QTimer::timeout, [&] { window.StatusLine->update(); });
  repaint.start();

  std::vector<double> longest;
  for (int run = 0; run < runs; ++run) {
    reader.SetFault(sim::Fault::NoReply, 0, 1);
    clock.paints.clear();
    const auto start = Clock::now();
    window.btnReadClick();
    const auto end = Clock::now();
    Clock::duration most{};
    Clock::time_point last = start;
    for (const auto& at : clock.paints) {
      if (at > end) break;
      most = std::max(most, at - last);
      last = at;
    }
    most = std::max(most, end - last);
    longest.push_back(Ms(most));
    std::printf("run %d: wait %.0f ms, %zu paints, longest without a paint %.1f ms\n", run + 1,
                Ms(end - start), clock.paints.size(), Ms(most));
  }
  std::vector<double> sorted = longest;
  std::sort(sorted.begin(), sorted.end());
  std::printf("longest time without a paint during a 2 s wait: median %.1f ms, worst %.1f ms\n",
              sorted[sorted.size() / 2], sorted.back());

  repaint.stop();
  SerialPort->Close();
  reader.Stop();
  std::filesystem::remove_all(home);
  return 0;
}
