// SPDX-License-Identifier: Apache-2.0
// The window's Poll loop against the in-process unpaced virtual reader: the
// window (offscreen, multi-tag page shown) polls at 1 ms for a fixed number
// of reads. Prints the gap from a reply's end (the link has the whole
// reply) to the next inventory command going out, as median and p99, the
// reads per second, and the process's memory (RSS) after 10,000, 100,000
// and 1,000,000 reads and after all of them, with what each line of the
// inventory list costs (the list keeps its newest lines only, so past its
// limit the memory stays flat).
//
//   poll_cycle [reads=100000] [tags=3] [interval-ms=1] [paced=0]
//
// paced=1: the reader replies at the line rate of 9600 baud, as a real
// reader does (about 51 ms a reply of 3 tags): the gap is then what an
// operator's reader sees between a reply and the next command.
//
// With Poll at 1 ms a read that comes back sooner than 1 ms waits for the
// next tick, so the gap is at least the interval less the round trip.
// Interval 0 (which the "Poll" box refuses, so it is set on the timer
// directly) ticks on every pass of the event loop: the gap is then only
// what the window itself spends between two reads.
#include <malloc.h>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/percentile.h"
#include "bench/window_bench.h"
#include "link/exchange.h"
#include "link/serial.h"
#include "sim/virtual_reader.h"
#include "ui/framelog/frame_log_model.h"
#include "ui/framelog/frame_log_window.h"
#include "ui/tagtable/tag_table_page.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"

using ui::widgets::MessageCapture;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEarlyMemoryReads = 10000;
constexpr int kMemoryCheckpoints[] = {10000, 100000, 1000000};

// The resident set size in kB ("VmRSS" of /proc/self/status).
long ResidentKb() {
  if (::getenv("POLL_CYCLE_TRIM")) ::malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Watches the link's frames (on the thread that runs the exchanges): the
// gap before each command that follows a reply, and the memory at two
// points. Stops the run after the given number of replies.
class CycleTap : public exchange::Tap {
 public:
  explicit CycleTap(int reads) : reads_(reads) {
    gapsMs_.reserve(static_cast<size_t>(reads));
    roundTripsMs_.reserve(static_cast<size_t>(reads));
  }

  void OnFrame(const exchange::TapEvent& event) override {
    using Kind = exchange::TapEvent::Kind;
    if (event.kind == Kind::Command) {
      if (haveReply_)
        gapsMs_.push_back(
            std::chrono::duration<double, std::milli>(event.at - lastReplyEnd_).count());
      haveReply_ = false;
      return;
    }
    if (event.kind == Kind::Failure) {
      ++failures_;
      std::fprintf(stderr, "read %d: %s after %.3f ms\n", replies_ + failures_,
                   std::string(exchange::OutcomeName(event.outcome)).c_str(),
                   std::chrono::duration<double, std::milli>(event.roundTrip).count());
    }
    if (event.kind != Kind::Reply) return;
    lastReplyEnd_ = event.at;
    roundTripsMs_.push_back(std::chrono::duration<double, std::milli>(event.roundTrip).count());
    haveReply_ = true;
    ++replies_;
    for (int at : kMemoryCheckpoints)
      if (replies_ == at) checkpointsKb_.emplace_back(at, ResidentKb());
    if (replies_ == kEarlyMemoryReads) earlyKb_ = checkpointsKb_.back().second;
    // exit(), not quit(): quitting would close the window first.
    if (replies_ == reads_)
      QMetaObject::invokeMethod(
          qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

  const std::vector<double>& GapsMs() const { return gapsMs_; }
  const std::vector<double>& RoundTripsMs() const { return roundTripsMs_; }
  int Replies() const { return replies_; }
  int Failures() const { return failures_; }
  long EarlyKb() const { return earlyKb_; }
  const std::vector<std::pair<int, long>>& CheckpointsKb() const { return checkpointsKb_; }

 private:
  const int reads_;
  int replies_ = 0;
  int failures_ = 0;
  bool haveReply_ = false;
  Clock::time_point lastReplyEnd_;
  std::vector<double> gapsMs_;
  std::vector<double> roundTripsMs_;
  long earlyKb_ = -1;
  std::vector<std::pair<int, long>> checkpointsKb_;  // reads, RSS
};

// The frame log window is open beside the pages and follows every frame;
// the tag table counts every read. With POLL_CYCLE_PAGE=table the tag table
// page is the one shown (and refreshed) instead of the multi-tag page.
void OpenOperatorViews(TmainFrm& window) {
  if (::getenv("POLL_CYCLE_NOLOG")) SerialPort->RemoveTap(window.FrameLog->Model());
  window.FrameLog->ShowAndRaise();
  const char* page = ::getenv("POLL_CYCLE_PAGE");
  if (page && std::string(page) == "table") window.PageControl1->setCurrentWidget(window.TagTable);
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int tags = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
  const int intervalMs = argc > 3 ? std::max(0, std::atoi(argv[3])) : 1;
  const bool paced = argc > 4 && std::atoi(argv[4]) != 0;
  const std::string home = PrepareWindowBench();

  QApplication app(argc, argv);
  const long startKb = ResidentKb();

  sim::Options options;
  options.paced = paced;
  options.tagCount = tags;
  sim::VirtualReader reader(options);

  MessageCapture messages;  // no modal box may stop the loop
  TmainFrm window;
  if (!ConnectToInProcessReader(window, reader)) return 1;
  OpenOperatorViews(window);
  QApplication::processEvents();
  const long openKb = ResidentKb();

  CycleTap tap(reads);
  SerialPort->AddTap(&tap);
  // POLL_CYCLE_CLEAR_MS=N presses "Clear" every N ms, so that the list stays
  // short and the memory figures show what the tag table and the log cost.
  QTimer clearTimer;
  if (const char* every = ::getenv("POLL_CYCLE_CLEAR_MS")) {
    QObject::connect(&clearTimer, &QTimer::timeout, &window, [&window] { window.Clear->click(); });
    clearTimer.start(std::max(1, std::atoi(every)));
  }
  window.txtMulti->setText(QString::number(std::max(1, intervalMs)));
  window.btnPoll->click();
  window.Timer1->setInterval(intervalMs);
  const auto start = Clock::now();
  app.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  window.btnPoll->click();  // stops the timer
  QApplication::processEvents();
  const long endKb = ResidentKb();
  SerialPort->RemoveTap(&tap);

  const int lines = window.listData->count();
  const std::vector<double>& gaps = tap.GapsMs();
  std::printf("poll cycle: %d reads of %d tags, Poll at %d ms, %s in-process reader\n",
              tap.Replies(), tags, intervalMs, paced ? "9600-baud paced" : "unpaced");
  std::printf(
      "gap reply end -> next command: median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms\n",
      Percentile(gaps, 0.5), Percentile(gaps, 0.9), Percentile(gaps, 0.99),
      gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
  if (::getenv("POLL_CYCLE_DETAIL"))
    for (double p : {0.95, 0.97, 0.98, 0.99, 0.995, 0.999})
      std::printf("  gap p%.1f %.3f ms\n", p * 100, Percentile(gaps, p));
  std::printf("round trip command -> reply end: median %.3f ms  p99 %.3f ms\n",
              Percentile(tap.RoundTripsMs(), 0.5), Percentile(tap.RoundTripsMs(), 0.99));
  std::printf("reads/s %.0f  (failures %d, messages %lld)\n", tap.Replies() / seconds,
              tap.Failures(), static_cast<long long>(messages.Messages().size()));
  for (const QString& text : messages.Messages()) std::printf("  message: %s\n", qPrintable(text));
  std::printf("memory (RSS): at start %ld kB, window open %ld kB", startKb, openKb);
  if (tap.EarlyKb() >= 0) std::printf(", after %d reads %ld kB", kEarlyMemoryReads, tap.EarlyKb());
  for (const auto& [at, kb] : tap.CheckpointsKb())
    if (at != kEarlyMemoryReads) std::printf(", after %d reads %ld kB", at, kb);
  std::printf(", after %d reads %ld kB\n", tap.Replies(), endKb);
  if (tap.EarlyKb() >= 0 && tap.Replies() > kEarlyMemoryReads && tags > 0) {
    const double laterLines = static_cast<double>(tap.Replies() - kEarlyMemoryReads) * tags;
    std::printf("inventory list: %d lines (newest %d kept), about %.0f bytes per read line\n",
                lines, TmainFrm::kTagLineLimit,
                static_cast<double>(endKb - tap.EarlyKb()) * 1024.0 / laterLines);
  } else {
    std::printf("inventory list: %d lines\n", lines);
  }

  SerialPort->Close();
  reader.Stop();
  std::filesystem::remove_all(home);
  return tap.Failures() == 0 ? 0 : 1;
}
