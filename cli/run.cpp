#include "cli/run.h"

#include <chrono>
#include <thread>

#include "cli/context.h"
#include "cli/in_process_reader.h"
#include "cli/version.h"
#include "link/trace_writer.h"
#include "port/loopback.h"

namespace cli {

namespace {

constexpr int kBaud = 9600;
constexpr int kPauseStepMs = 20;  // how soon a stop request ends a pause

Preparation Prepare(const CommandLine& line, const Environment& env) {
  if (line.command.rfind("params ", 0) == 0) return PrepareParamsCommand(line, env);
  if (line.command == "inventory") return PrepareInventory(line);
  if (line.command == "encode") return PrepareEncode(line);
  return PrepareReaderCommand(line);
}

std::string HelpFor(const CommandLine& line) {
  if (const CommandSyntax* syntax = FindCommand(line.command)) return CommandHelp(*syntax);
  if (!line.arguments.empty())
    if (const CommandSyntax* syntax = FindCommand(line.arguments[0])) return CommandHelp(*syntax);
  return GeneralHelp();
}

int RunWithReader(Context& c, const Prepared& prepared) {
  const GlobalOptions& g = c.line.global;
  InProcessReader simulated;
  if (port::IsLoopbackName(g.port) && !simulated.EnsureServing(g.port))
    return c.Error("cannot open " + g.port, "the in-process virtual reader did not start",
                   kExitPortUnavailable);

  TSerial link;
  exchange::TraceWriter trace(c.err(), g.revealSecrets);
  if (g.trace) link.AddTap(&trace);
  if (!link.Open(g.port, kBaud)) {
    c.err() << "uhfctl: cannot open " << g.port << ": " << port::Describe(link.LastOpenError())
            << "\n";
    return kExitPortUnavailable;
  }
  if (g.timeoutMs) link.SetReplyLimit(*g.timeoutMs);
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
      rc = c.Fail("identify", id.failure);
    else
      session.SetAddress(static_cast<std::uint32_t>(id.value.address) & 0xFFFF);
  }
  if (rc == kExitOk) rc = c.Stopped() ? kExitInterrupted : prepared.action(c);
  if (g.trace) link.RemoveTap(&trace);
  link.Close();
  c.link = nullptr;
  c.session = nullptr;
  return rc;
}

}  // namespace

int Context::Fail(std::string_view what, reader::Failure failure) const {
  std::string why(reader::FailureName(failure));
  if (failure == reader::Failure::NoReply)
    why += " within " + std::to_string(link ? link->ReplyLimit() : 0) + " ms";
  return Error(what, why, ExitCodeOf(failure));
}

int Context::Error(std::string_view what, std::string_view why, int exitCode) const {
  err() << "uhfctl: " << what << ": " << why << "\n";
  return exitCode;
}

void Context::Note(std::string_view text) const {
  if (!line.global.quiet) err() << text << "\n";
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

int Run(const std::vector<std::string>& args, const Environment& env) {
  auto parsed = ParseCommandLine(args, env.defaultPort);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    *env.err << "uhfctl: " << *error << "\n";
    return kExitUsage;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help) {
    *env.out << HelpFor(line);
    return kExitOk;
  }
  if (line.version) {
    *env.out << "uhfctl " << kVersion << "\n";
    return kExitOk;
  }
  auto prepared = Prepare(line, env);
  if (auto* error = std::get_if<std::string>(&prepared)) {
    *env.err << "uhfctl: " << *error << "\n";
    return kExitUsage;
  }
  Context context{line, env};
  const Prepared& p = std::get<Prepared>(prepared);
  const int rc = p.needsReader ? RunWithReader(context, p) : p.action(context);
  env.out->flush();
  return rc;
}

}  // namespace cli
