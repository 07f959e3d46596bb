// Exchange latency against the in-process virtual reader: the time from the
// reader writing a reply's last byte to SendAndWait returning, paced at the
// line rate and unpaced, and exchanges per second unpaced.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "link/serial.h"
#include "port/com_names.h"
#include "sim/virtual_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  std::vector<double> latencyMs;
  double seconds = 0;
  int failures = 0;
};

Run Measure(TSerial& serial, sim::VirtualReader& reader, int count) {
  const std::uint8_t identify[] = {0x7C, 0xFF, 0xFF, 0x82, 0x32, 0x00, 0xD2};
  Run run;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const auto repliesBefore = reader.RepliesSent();
    const bool ok = serial.SendAndWait(identify, 7);
    const auto returned = Clock::now();
    if (!ok) {
      ++run.failures;
      continue;
    }
    // The reader stamps a reply's end once its last write has returned,
    // which can come just after the link has already taken the bytes.
    while (reader.RepliesSent() == repliesBefore) std::this_thread::yield();
    run.latencyMs.push_back(
        std::chrono::duration<double, std::milli>(returned - reader.LastReplyEnd()).count());
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

void Print(const char* name, const Run& r, int count) {
  std::printf(
      "%-8s median %.3f ms  p99 %.3f ms  max %.3f ms  failures %d  (%d exchanges, %.1f "
      "exchanges/s)\n",
      name, Percentile(r.latencyMs, 0.5), Percentile(r.latencyMs, 0.99),
      r.latencyMs.empty() ? 0.0 : *std::max_element(r.latencyMs.begin(), r.latencyMs.end()),
      r.failures, count, count / r.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  char tmpl[] = "/tmp/uhfdesk-bench-XXXXXX";
  const std::string home = ::mkdtemp(tmpl);
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);

  sim::Options options;
  options.paced = false;
  sim::VirtualReader reader(options);
  if (!reader.Start() || !reader.PublishAsCom(1)) {
    std::fprintf(stderr, "cannot start the virtual reader\n");
    return 1;
  }
  TSerial serial;
  if (!serial.Open(1, 9600)) {
    std::fprintf(stderr, "cannot open COM1\n");
    return 1;
  }
  std::printf("reply latency: reader's last reply byte written -> SendAndWait returned\n");
  const Run unpaced = Measure(serial, reader, count);
  Print("unpaced", unpaced, count);
  reader.SetPaced(true);
  const Run paced = Measure(serial, reader, count);
  Print("paced", paced, count);

  serial.Close();
  reader.Stop();
  std::filesystem::remove_all(home);
  return unpaced.failures + paced.failures == 0 ? 0 : 1;
}
