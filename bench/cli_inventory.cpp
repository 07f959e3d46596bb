// SPDX-License-Identifier: Apache-2.0
// uhfctl inventory --watch against the unpaced virtual reader: reads per
// second, and the tool's own time per round beyond the reader's reply: from
// the reader writing the reply's last byte to the round's lines being
// flushed to stdout (target: median under 0.2 ms); then the same with
// --json, which decodes each EPC for its uri, and the decoding's own cost
// per read (target: median under 1 µs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "cli/run.h"
#include "gs1/epc_decode.h"
#include "sim/virtual_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Throws the lines away and, at each flush (one per round), takes the time
// since the reader finished that round's reply.
class RoundClock : public std::streambuf {
 public:
  explicit RoundClock(sim::VirtualReader& reader, int rounds) : reader_(reader), rounds_(rounds) {}
  std::vector<double> overheadMs;
  std::uint64_t bytes = 0;
  // Replies of an earlier run on the same reader, so this run's rounds
  // are matched to their own replies.
  void Skip(std::uint64_t replies) { offset_ = replies; }

 protected:
  int overflow(int c) override {
    ++bytes;
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::uint64_t>(n);
    return n;
  }
  int sync() override {
    const auto flushed = Clock::now();
    if (++syncs_ > rounds_) return 0;  // the final flushes
    // The reader stamps a reply's end once its write has returned, which
    // can come just after the tool has taken the bytes.
    while (reader_.RepliesSent() < offset_ + static_cast<std::uint64_t>(syncs_))
      std::this_thread::yield();
    overheadMs.push_back(
        std::chrono::duration<double, std::milli>(flushed - reader_.LastReplyEnd()).count());
    return 0;
  }

 private:
  sim::VirtualReader& reader_;
  const int rounds_;
  int syncs_ = 0;
  std::uint64_t offset_ = 0;
};

// Median cost of one EPC's decoding to its URI, over batches of reads of
// the kinds a field holds: SGTIN-96, SSCC-96 and a blank tag's raw EPC.
double DecodeNsPerRead() {
  const std::vector<std::vector<std::uint8_t>> epcs = {
      {0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40, 0x00, 0x00, 0x1A, 0x85},
      {0x31, 0x1B, 0xA1, 0xB3, 0x00, 0xCE, 0x0A, 0x6A, 0x83, 0x00, 0x00, 0x00},
      {0xE2, 0x80, 0x11, 0x60, 0x20, 0x00, 0x55, 0xE1, 0xA8, 0xB5, 0x00, 0x1D}};
  constexpr int kBatch = 3000;
  std::vector<double> ns;
  std::size_t sink = 0;
  for (int round = 0; round < 200; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) sink += gs1::DecodeEpc(epcs[i % epcs.size()]).uri.size();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kBatch);
  }
  if (sink == 0) std::printf("?");
  return Percentile(ns, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
  constexpr int kTags = 3;
  sim::Options options;
  options.paced = false;
  options.tagCount = kTags;
  sim::VirtualReader reader(options);
  // The in-process line, or with "pty" as second argument the
  // pseudo-terminal.
  const bool pty = argc > 2 && std::string(argv[2]) == "pty";
  std::string port = "sim:bench";
  if (pty ? !reader.Start() : !reader.StartInProcess(port)) return 1;
  if (pty) port = reader.SlavePath();
  const char* line = pty ? "pseudo-terminal" : "in-process line";

  std::istringstream in;
  std::ostringstream err;
  cli::Environment env;
  env.in = &in;
  env.err = &err;
  for (const bool json : {false, true}) {
    RoundClock clock(reader, rounds);
    std::ostream out(&clock);
    env.out = &out;
    const std::uint64_t before = reader.RepliesSent();
    if (before) clock.Skip(before);
    std::vector<std::string> args = {
        "--port",     port, "--address", "1", "inventory", "--rounds", std::to_string(rounds),
        "--interval", "0"};
    if (json) args.push_back("--json");
    const auto start = Clock::now();
    const int rc = cli::Run(args, env);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (rc != 0) {
      std::fprintf(stderr, "uhfctl failed (%d): %s", rc, err.str().c_str());
      return 1;
    }
    const auto& o = clock.overheadMs;
    std::printf("uhfctl inventory --watch%s, unpaced virtual reader on a %s, %d tags:\n",
                json ? " --json (decodes each EPC)" : "", line, kTags);
    std::printf("  %d rounds, %.0f reads/s, %.0f rounds/s, %llu bytes of output\n", rounds,
                rounds * kTags / seconds, rounds / seconds,
                static_cast<unsigned long long>(clock.bytes));
    std::printf(
        "  beyond the reader's reply per round: median %.3f ms  p99 %.3f ms  max %.3f ms"
        "  (target: median under 0.2 ms)\n",
        Percentile(o, 0.5), Percentile(o, 0.99),
        o.empty() ? 0.0 : *std::max_element(o.begin(), o.end()));
  }
  std::printf("GS1 decoding of one EPC to its URI: median %.0f ns per read (target: under 1 us)\n",
              DecodeNsPerRead());
  return 0;
}
