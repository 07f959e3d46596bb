// SPDX-License-Identifier: Apache-2.0
#include "cli/run.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/in_process_reader.h"
#include "cli/printable_text.h"
#include "cli/version.h"
#include "dissect/meaning_trace.h"
#include "port/loopback.h"
#include "port/net_port.h"

namespace cli {

namespace {

constexpr int kBaud = 9600;
constexpr int kPauseStepMs = 20;                           // how soon a stop request ends a pause
constexpr auto kStopLook = std::chrono::milliseconds(10);  // ... and a network connect

// Opens the port; a network connect (up to 3 s) runs on a thread of its
// own, so a stop request ends the wait at once and the connect is left to
// finish (or fail) by itself.
bool OpenOrStop(const Context& c, const std::shared_ptr<TSerial>& link) {
  const std::string& name = c.line.global.port;
  if (!c.env.stop || !port::ParseNetworkName(name)) return link->Open(name, kBaud);
  auto opened = std::make_shared<std::promise<bool>>();
  auto result = opened->get_future();
  std::thread([link, name, opened] { opened->set_value(link->Open(name, kBaud)); }).detach();
  while (result.wait_for(kStopLook) != std::future_status::ready)
    if (c.Stopped()) return false;
  return result.get();
}

int RunWithReader(Context& c, const Prepared& prepared) {
  const GlobalOptions& g = c.line.global;
  InProcessReader simulated;
  if (port::IsLoopbackName(g.port) && !simulated.EnsureServing(g.port))
    return c.Error("cannot open " + g.port, "the in-process virtual reader did not start",
                   kExitPortUnavailable);

  // Shared with a network connect that a stop request leaves behind.
  const auto linkOwner = std::make_shared<TSerial>();
  TSerial& link = *linkOwner;
  dissect::MeaningTraceWriter trace(c.err(), g.revealSecrets);
  if (g.trace) link.AddTap(&trace);
  if (!OpenOrStop(c, linkOwner)) {
    if (c.Stopped())
      return c.Error("cannot open " + g.port, "stopped by a signal", kExitInterrupted);
    // "PATH: why": the port's name once when it is the path itself.
    std::string why = port::Describe(link.LastOpenError());
    if (why.rfind(g.port + ": ", 0) == 0) why.erase(0, g.port.size() + 2);
    // A network name without a usable port is the caller's to fix.
    const bool usage = link.LastOpenError().failure == port::OpenFailure::BadNetworkName;
    return c.Error("cannot open " + g.port, why, usage ? kExitUsage : kExitPortUnavailable);
  }
  if (g.timeoutMs) link.SetReplyLimit(*g.timeoutMs);
  // A stop request (Ctrl-C, SIGTERM) ends the exchange in progress: a reply
  // limit of many seconds is not waited out.
  link.AbandonWhen(c.env.stop);
  if (const std::string note = link.PortNote(); !note.empty()) c.Note(g.port + ": " + note);

  reader::Session session(link);
  c.link = &link;
  c.session = &session;
  int rc = kExitOk;
  if (g.address) {
    session.SetAddress(*g.address);
  } else if (!prepared.identifiesItself) {
    const auto id = session.Identify();
    if (!id.ok())
      rc = c.Fail("identify", id);
    else
      session.SetAddress(static_cast<std::uint32_t>(id.value.address) & 0xFFFF);
    if (id.ok()) c.identity = id.value;
  }
  if (rc == kExitOk) rc = c.Stopped() ? kExitInterrupted : prepared.action(c);
  if (g.trace) link.RemoveTap(&trace);
  link.Close();
  c.link = nullptr;
  c.session = nullptr;
  c.identity.reset();
  return rc;
}

}  // namespace

int Context::Fail(std::string_view what, reader::Failure failure, const exchange::Result& exchange,
                  const std::optional<reader::MemoryWords>& memoryWords) const {
  // An exchange abandoned on a stop request ends as one with no reply.
  if (Stopped() && failure == reader::Failure::NoReply)
    return Error(what, "stopped by a signal", kExitInterrupted);
  const FailureSetting setting{link ? link->ReplyLimit() : 0, line.global.address, memoryWords,
                               link ? link->PortFarewell() : std::string()};
  return Error(what, FailureText(failure, &exchange, setting), ExitCodeOf(failure));
}

int Context::Error(std::string_view what, std::string_view why, int exitCode) const {
  err() << "uhfctl: " << Printable(ShortenedRuns(what)) << ": " << Printable(ShortenedRuns(why))
        << "\n";
  return exitCode;
}

void Context::Note(std::string_view text) const {
  if (!line.global.quiet) err() << Printable(ShortenedRuns(text)) << "\n";
}

bool Context::Pause(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Stopped()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - now, std::chrono::milliseconds(kPauseStepMs)));
  }
}

bool Context::Flush() const {
  out().flush();
  return static_cast<bool>(out());
}

bool Context::ReaderOfOutputGone() const {
  // SIGPIPE is ignored, so a write to a closed pipe fails with EPIPE; a
  // string stream (the tests) has its own flag for it.
  return env.outputGone ? env.outputGone() : errno == EPIPE;
}

int Run(const std::vector<std::string>& args, const Environment& env) {
  auto parsed = ParseCommandLine(args, env);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    *env.err << "uhfctl: " << Printable(ShortenedRuns(*error)) << "\n";
    return kExitUsage;
  }
  ParsedLine& p = std::get<ParsedLine>(parsed);
  if (!p.help.empty()) {
    *env.out << p.help;
    return kExitOk;
  }
  if (p.version) {
    *env.out << "uhfctl " << kVersion << "\n";
    return kExitOk;
  }
  Context context{p.line, env};
  if (env.stdoutClosed && p.prepared.printsData)
    return context.Error(p.line.command, "standard output is closed: nowhere to put the output",
                         kExitFailed);
  const int rc =
      p.prepared.needsReader ? RunWithReader(context, p.prepared) : p.prepared.action(context);
  env.out->flush();
  return rc;
}

}  // namespace cli
