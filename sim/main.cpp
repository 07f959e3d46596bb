// SPDX-License-Identifier: Apache-2.0
// uhfsim: the virtual reader as a program, for trying the tool without
// hardware. Runs until a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM) or "quit"; reads simple commands on
// stdin.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "port/com_names.h"
#include "sim/tcp_listener.h"
#include "sim/virtual_reader.h"
#include "uhf_version.h"

namespace {

volatile sig_atomic_t gQuit = 0;
void OnSignal(int) { gQuit = 1; }

// Every signal whose default action would end the process: each must stop
// it the orderly way, so its COM link is not left behind.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// A broken pipe (uhfsim --log | head -1) is raised in whichever thread
// wrote, which may be the reader's own with the stop signals blocked; pass
// it on as a request to the whole process, which the main loop receives
// (gQuit is left alone here: it belongs to the main thread's handler).
void OnBrokenPipe(int) { ::kill(::getpid(), SIGTERM); }

// Descriptors 0 to 2 that are closed at start would be handed out to the
// pseudo-terminal, and commands would be read from (and text printed into)
// the line itself. Park /dev/null on them first.
void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// An RS-485 line carries at most 32 unit loads; more than a few hundred
// readers on one virtual line would only eat memory.
constexpr std::size_t kMostBusReaders = 256;

// "address 1", or for a bus "addresses 1, 2, 7".
std::string AddressText(const sim::Options& options) {
  if (options.busAddresses.empty()) return "address " + std::to_string(options.address);
  std::string text = "addresses " + std::to_string(options.address);
  for (const std::uint16_t a : options.busAddresses) text += ", " + std::to_string(a);
  return text;
}

const char kUsage[] =
    "usage: uhfsim [options]\n"
    "  --com N          publish the reader as COMN (a link in the per-user\n"
    "                   ports folder, removed on exit)\n"
    "  --listen [HOST:]PORT  serve raw TCP instead of a pseudo-terminal, one\n"
    "                   client at a time (HOST 127.0.0.1 unless given; PORT 0:\n"
    "                   any free one, printed)\n"
    "  --address A      bus address, decimal or 0x hex (default 1)\n"
    "  --bus A,B,...    several readers on the one line, one per address (the\n"
    "                   first replaces --address); two that answer one frame\n"
    "                   collide into garbled bytes, as on RS-485\n"
    "  --tags N         tags in the field, 0 to 255 (default 3)\n"
    "  --unpaced        send replies at once instead of at 9600 baud\n"
    "  --epc HEX        a chosen EPC (24 hexadecimal digits) for the next tag;\n"
    "                   repeatable; without --tags the field holds just these\n"
    "  --tid HEX        a chosen TID (whole words, 4 to 64 hexadecimal digits)\n"
    "                   for the next tag; repeatable\n"
    "  --log            print every frame received and sent, and every frame\n"
    "                   dropped or reply withheld, with milliseconds since start\n"
    "  --reveal-secrets show the encryption password in the log (else **)\n"
    "  --reader-version TEXT  five-character version text the reader reports\n"
    "                   (default V1.02)\n"
    "  --fault NAME[:ms] start with a fault, one of:\n";
const char kUsageEnd[] =
    "  --help           this text\n"
    "  --version        the program's version\n"
    "commands on stdin while running:\n"
    "  paced | unpaced | fault NAME[:ms] [count] | clear | tags N | quit\n";

// The usage text, with every fault the reader knows.
std::string Usage() {
  std::string text = kUsage;
  for (const sim::Fault fault : sim::kAllFaults) {
    std::string name = sim::FaultName(fault) + (fault == sim::Fault::Delay ? ":ms" : "");
    name.resize(std::max<std::size_t>(name.size() + 1, 16), ' ');
    text += "      " + name + sim::FaultDescription(fault) + "\n";
  }
  return text + kUsageEnd;
}

// Hexadecimal digits to bytes: an even count of 2·min to 2·max digits.
bool ParseHex(const std::string& text, std::size_t min, std::size_t max,
              std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 || text.size() < 2 * min || text.size() > 2 * max) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
  }
  return true;
}

bool ParseInt(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  return errno == 0 && *end == '\0' && value >= min && value <= max;
}

// One line typed on stdin; false for "quit".
bool RunCommand(sim::VirtualReader& reader, const std::string& line) {
  std::istringstream words(line);
  std::string verb, arg, countText;
  words >> verb >> arg >> countText;
  long number = 0;
  if (verb.empty()) return true;
  if (verb == "quit") return false;
  if (verb == "paced" || verb == "unpaced") {
    reader.SetPaced(verb == "paced");
  } else if (verb == "clear") {
    reader.ClearFault();
  } else if (verb == "tags" && ParseInt(arg, 0, 255, number)) {
    reader.SetTagCount(static_cast<int>(number));
  } else if (verb == "fault" && sim::ParseFaultRequest(arg)) {
    long count = -1;
    if (!countText.empty() && !ParseInt(countText, 1, INT_MAX, count)) {
      std::cout << "bad count: " << countText << std::endl;
      return true;
    }
    const auto request = *sim::ParseFaultRequest(arg);
    reader.SetFault(request.fault, request.delayMs, static_cast<int>(count));
  } else {
    std::cout << "unknown command: " << line << std::endl;
    return true;
  }
  std::cout << "ok" << std::endl;
  return true;
}

// Waits for a signal while serving stdin commands.
void RunUntilSignal(sim::VirtualReader& reader, const sigset_t& waitMask) {
  bool stdinOpen = true;
  std::string pending;
  while (!gQuit) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // ppoll lets the signals in only while waiting, so none is missed.
    const int ready = ::ppoll(&p, stdinOpen ? 1 : 0, nullptr, &waitMask);
    if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      stdinOpen = false;
      continue;
    }
    pending.append(chunk, static_cast<std::size_t>(n));
    for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!RunCommand(reader, line)) return;
    }
  }
}

// uhfsim --listen: the reader on raw TCP until a stop signal.
int ServeNetwork(sim::VirtualReader& reader, const sim::ListenAddress& address,
                 const sim::FaultRequest& fault, const sim::Options& options,
                 const sigset_t& waitMask) {
  sim::TcpListener listener;
  std::string error;
  if (!listener.Listen(address, &error)) {
    std::cerr << "uhfsim: cannot listen on " << error << "\n";
    return 1;
  }
  if (listener.AllInterfaces())
    std::cerr << "uhfsim: listening on all interfaces: any host that reaches this one can use "
                 "the reader\n";
  reader.StartForClients();
  if (fault.fault != sim::Fault::None) reader.SetFault(fault.fault, fault.delayMs);
  std::cout << "uhfsim: reader at " << listener.Name() << " (" << AddressText(options) << ", "
            << options.tagCount << " tags, " << (options.paced ? "paced" : "unpaced") << ")"
            << std::endl;
  listener.Start(
      [&reader](std::unique_ptr<port::Port> line) { return reader.AttachClient(std::move(line)); },
      [](const std::string& text) { std::cout << "uhfsim: " << text << std::endl; });
  RunUntilSignal(reader, waitMask);
  listener.Stop();
  reader.Stop();
  std::cout << "uhfsim: stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardDescriptors();
  sim::Options options;
  int com = 0;
  sim::FaultRequest fault;
  // "uhfsim: --tags: expected 0 to 255, got '300'" for a bad value.
  auto bad = [](const std::string& option, const std::string& expected, const char* got) {
    std::cerr << "uhfsim: " << option << ": expected " << expected << ", got '" << (got ? got : "")
              << "' (see uhfsim --help)\n";
    return 2;
  };
  bool tagsGiven = false;
  std::vector<std::uint8_t> bytes;
  std::optional<sim::ListenAddress> listen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    long number = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage();
      return 0;
    } else if (arg == "--version") {
      std::cout << "uhfsim " UHF_VERSION "\n";
      return 0;
    } else if (arg == "--unpaced") {
      options.paced = false;
    } else if (arg == "--log") {
      options.log = &std::cout;
    } else if (arg == "--reveal-secrets") {
      options.revealSecrets = true;
    } else if (arg == "--com") {
      if (!value || !ParseInt(value, 1, 255, number)) return bad(arg, "1 to 255", value);
      com = static_cast<int>(number);
      ++i;
    } else if (arg == "--listen") {
      if (!value || !sim::ParseListenAddress(value)) return bad(arg, "[HOST:]PORT", value);
      listen = sim::ParseListenAddress(argv[++i]);
    } else if (arg == "--address") {
      if (!value || !ParseInt(value, 0, 0xFFFE, number))
        return bad(arg, "0 to 65534 (or 0x0000 to 0xFFFE)", value);
      options.address = static_cast<std::uint16_t>(number);
      ++i;
    } else if (arg == "--bus") {
      std::vector<std::uint16_t> addresses;
      std::string list = value ? value : "";
      for (std::size_t start = 0; value && start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (!ParseInt(list.substr(start, comma - start), 0, 0xFFFE, number)) {
          addresses.clear();
          break;
        }
        addresses.push_back(static_cast<std::uint16_t>(number));
        start = comma + 1;
      }
      if (addresses.empty() || addresses.size() > kMostBusReaders)
        return bad(
            arg,
            "1 to " + std::to_string(kMostBusReaders) + " addresses 0 to 65534, comma-separated",
            value);
      options.address = addresses.front();
      options.busAddresses.assign(addresses.begin() + 1, addresses.end());
      ++i;
    } else if (arg == "--tags") {
      if (!value || !ParseInt(value, 0, 255, number)) return bad(arg, "0 to 255", value);
      options.tagCount = static_cast<int>(number);
      tagsGiven = true;
      ++i;
    } else if (arg == "--epc") {
      if (!value || !ParseHex(value, 12, 12, bytes))
        return bad(arg, "24 hexadecimal digits", value);
      options.epcs.push_back(bytes);
      ++i;
    } else if (arg == "--tid") {
      if (!value || !ParseHex(value, 2, 32, bytes) || bytes.size() % 2)
        return bad(arg, "4 to 64 hexadecimal digits, whole words", value);
      options.tids.push_back(bytes);
      ++i;
    } else if (arg == "--reader-version") {
      if (!value) return bad(arg, "a version text", value);
      options.version = argv[++i];
    } else if (arg == "--fault") {
      if (!value || !sim::ParseFaultRequest(value))
        return bad(arg, "a fault name (see the list in uhfsim --help)", value);
      fault = *sim::ParseFaultRequest(argv[++i]);
    } else {
      std::cerr << "uhfsim: unknown option '" << arg << "' (see uhfsim --help)\n";
      return 2;
    }
  }

  if (!tagsGiven && !options.epcs.empty()) options.tagCount = static_cast<int>(options.epcs.size());

  if (com > 0 && listen) {
    std::cerr << "uhfsim: --com and --listen exclude each other\n";
    return 2;
  }
  if (com > 0 && ComLinkFolder().empty()) {
    std::cerr << "uhfsim: --com needs a ports folder, but neither XDG_CONFIG_HOME nor HOME "
                 "is set to an absolute path\n";
    return 2;
  }

  // Block the stop signals in every thread; only ppoll lets them in.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int signal : kStopSignals) sigaddset(&stopSignals, signal);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int signal : kStopSignals) sigdelset(&waitMask, signal);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  action.sa_handler = OnBrokenPipe;
  sigaction(SIGPIPE, &action, nullptr);

  sim::VirtualReader reader(options);
  if (listen) return ServeNetwork(reader, *listen, fault, options, waitMask);
  if (!reader.Start()) {
    std::cerr << "uhfsim: cannot open a pseudo-terminal\n";
    return 1;
  }
  if (fault.fault != sim::Fault::None) reader.SetFault(fault.fault, fault.delayMs);
  // A COMn that is taken ends the start before anything is printed.
  if (com > 0 && !reader.PublishAsCom(com)) {
    std::cerr << "uhfsim: cannot publish " << ComPortName(com) << " in " << ComLinkFolder()
              << " (another live reader has it, or the folder "
              << "cannot be written)\n";
    return 1;
  }
  std::cout << "uhfsim: reader at " << reader.SlavePath() << " (" << AddressText(options) << ", "
            << options.tagCount << " tags, " << (options.paced ? "paced" : "unpaced") << ")"
            << std::endl;
  if (com > 0)
    std::cout << "uhfsim: " << ComPortName(com) << " = " << ComLinkFolder() << "/com" << com
              << " -> " << reader.SlavePath() << std::endl;

  RunUntilSignal(reader, waitMask);
  reader.Stop();
  std::cout << "uhfsim: stopped" << std::endl;
  return 0;
}
