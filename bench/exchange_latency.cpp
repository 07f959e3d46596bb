// SPDX-License-Identifier: Apache-2.0
// Exchange latency against the virtual reader: the time from the reader
// writing a reply's last byte to SendAndWait returning, paced at the line
// rate and unpaced, and exchanges per second; over the pseudo-terminal, over
// tcp:// to the reader listening on loopback (as uhfsim --listen), and
// through ser2net (raw and RFC 2217) when it is installed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "link/serial.h"
#include "port/com_names.h"
#include "sim/tcp_listener.h"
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
      "%-24s median %.3f ms  p99 %.3f ms  max %.3f ms  failures %d  (%d exchanges, %.1f "
      "exchanges/s)\n",
      name, Percentile(r.latencyMs, 0.5), Percentile(r.latencyMs, 0.99),
      r.latencyMs.empty() ? 0.0 : *std::max_element(r.latencyMs.begin(), r.latencyMs.end()),
      r.failures, count, count / r.seconds);
}

// One line per pace over the port name, against reader.
int MeasurePort(const char* label, const std::string& name, sim::VirtualReader& reader, int count) {
  TSerial serial;
  for (int i = 0; i < 100 && !serial.Open(name, 9600); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!serial.IsOpen()) {
    std::fprintf(stderr, "cannot open %s: %s\n", name.c_str(),
                 port::Describe(serial.LastOpenError()).c_str());
    return 1;
  }
  int failures = 0;
  for (const bool paced : {false, true}) {
    reader.SetPaced(paced);
    const Run run = Measure(serial, reader, count);
    const std::string line = std::string(label) + (paced ? " paced" : " unpaced");
    Print(line.c_str(), run, count);
    failures += run.failures;
  }
  return failures;
}

// ser2net 4 on free loopback ports in front of a pseudo-terminal: raw TCP
// on the first, RFC 2217 on the second; 0 when it did not start.
pid_t StartSer2net(const std::string& dir, const std::string& device, int ports[2]) {
  for (int i = 0; i < 2; ++i) {
    sim::TcpListener probe;  // a free port: bound, then let go
    std::string error;
    if (!probe.Listen(*sim::ParseListenAddress("0"), &error)) return 0;
    ports[i] = std::stoi(probe.Name().substr(probe.Name().rfind(':') + 1));
  }
  const std::string config = dir + "/ser2net.yaml";
  std::ofstream(config) << "%YAML 1.1\n---\nconnection: &raw\n  accepter: tcp,127.0.0.1,"
                        << ports[0] << "\n  connector: serialdev," << device
                        << ",9600n81,local\nconnection: &rfc2217\n"
                        << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << ports[1]
                        << "\n  connector: serialdev," << device << ",9600n81,local\n";
  if (::access("/usr/sbin/ser2net", X_OK) != 0) return 0;
  std::fflush(stdout);  // else the child's copy of the buffer is printed twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
    ::execl("/usr/sbin/ser2net", "ser2net", "-n", "-d", "-c", config.c_str(), nullptr);
    ::_exit(127);
  }
  return pid;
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

  // The same reader on loopback TCP, as uhfsim --listen serves it.
  int failures = unpaced.failures + paced.failures;
  {
    sim::VirtualReader listening(options);
    sim::TcpListener listener;
    std::string error;
    if (!listener.Listen(*sim::ParseListenAddress("0"), &error)) {
      std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
      return 1;
    }
    listening.StartForClients();
    listener.Start(
        [&](std::unique_ptr<port::Port> line) { return listening.AttachClient(std::move(line)); },
        nullptr);
    failures += MeasurePort("tcp://", listener.Name(), listening, count);
    listener.Stop();
    listening.Stop();
  }

  // Through ser2net: its own timing dominates, so fewer exchanges.
  sim::VirtualReader behind(options);
  int ports[2] = {};
  pid_t ser2net = 0;
  if (behind.Start() && (ser2net = StartSer2net(home, behind.SlavePath(), ports)) > 0) {
    const int few = std::max(1, count / 10);
    failures +=
        MeasurePort("ser2net raw", "tcp://127.0.0.1:" + std::to_string(ports[0]), behind, few);
    failures += MeasurePort("ser2net rfc2217", "rfc2217://127.0.0.1:" + std::to_string(ports[1]),
                            behind, few);
    ::kill(ser2net, SIGTERM);
    ::waitpid(ser2net, nullptr, 0);
  } else {
    std::printf("ser2net: not measured (not installed, or no pseudo-terminal)\n");
  }
  behind.Stop();
  std::filesystem::remove_all(home);
  return failures == 0 ? 0 : 1;
}
