// inventory: once, or watched until stopped; plain lines are streamed, the
// unique table keeps one row per distinct EPC.
#include <chrono>
#include <cstdio>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/hex.h"
#include "cli/inventory_tally.h"
#include "cli/json.h"

namespace cli {

namespace {

enum class Format { Text, Csv, Json };

struct InventoryPlan {
  bool watch = false;
  int intervalMs = 500;
  long long rounds = 0;  // 0: until stopped
  bool unique = false;
  Format format = Format::Text;
};

// Failures after which the line is gone: a watch cannot go on.
bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

void PrintRead(std::ostream& out, Format format, const std::string& time, const TagRead& read) {
  switch (format) {
    case Format::Text: out << time << ' ' << read.epc << ' ' << read.extra << '\n'; break;
    case Format::Csv: out << time << ',' << read.epc << ',' << read.extra << '\n'; break;
    case Format::Json:
      out << json::Emit({{"time", time}, {"epc", read.epc}, {"extra", read.extra}}) << '\n';
      break;
  }
}

void PrintTable(std::ostream& out, Format format, const InventoryTally& tally) {
  if (format == Format::Csv) out << "epc,count,first_seen,last_seen\n";
  for (const auto& row : tally.Rows()) {
    const std::string first = IsoTime(row.firstSeen), last = IsoTime(row.lastSeen);
    switch (format) {
      case Format::Text:
        out << row.epc << ' ' << row.count << ' ' << first << ' ' << last << '\n';
        break;
      case Format::Csv:
        out << row.epc << ',' << row.count << ',' << first << ',' << last << '\n';
        break;
      case Format::Json:
        out << json::Emit({{"epc", row.epc},
                           {"count", row.count},
                           {"first_seen", first},
                           {"last_seen", last}})
            << '\n';
        break;
    }
  }
}

int RunInventory(Context& c, const InventoryPlan& plan) {
  using Steady = std::chrono::steady_clock;
  InventoryTally tally;
  long long rounds = 0, failedRounds = 0;
  int rc = kExitOk;
  const auto started = Steady::now();
  if (!plan.unique && plan.format == Format::Csv) c.out() << "time,epc,extra\n";

  for (;;) {
    if (c.Stopped()) {
      if (!plan.watch) rc = kExitInterrupted;
      break;
    }
    const auto roundStart = Steady::now();
    const auto result = c.session->Inventory();
    ++rounds;
    if (!result.ok() && c.Stopped() && result.failure == reader::Failure::NoReply) {
      --rounds;  // abandoned on the stop request: no round
      if (!plan.watch) rc = c.Fail("inventory", result.failure);
      break;
    }
    if (!result.ok()) {
      if (!plan.watch || LinkGone(result.failure)) {
        rc = c.Fail("inventory", result.failure);
        break;
      }
      ++failedRounds;  // a watch rides out a missed reply
      c.Note("inventory: " + std::string(reader::FailureName(result.failure)));
    } else {
      const auto now = WallClock::now();
      const std::string time = plan.unique ? std::string() : IsoTime(now);
      for (const auto& record : result.value) {
        const TagRead read = SplitRecord(record);
        tally.Add(read.epc, now);
        if (!plan.unique) PrintRead(c.out(), plan.format, time, read);
      }
      if (!plan.watch && result.value.empty()) c.Note("inventory: 0 tags");
      if (!c.Flush()) {
        // Nobody reads the lines any more: with "| head" that is the plan,
        // and the watch ends quietly.
        if (c.ReaderOfOutputGone()) return kExitOutputGone;
        rc = c.Error("inventory", "cannot write the output", kExitFailed);
        break;
      }
    }
    if (!plan.watch || (plan.rounds > 0 && rounds >= plan.rounds)) break;
    const auto elapsed = Steady::now() - roundStart;
    const int left =
        plan.intervalMs -
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (left > 0 && !c.Pause(left)) break;
  }

  if (plan.unique) PrintTable(c.out(), plan.format, tally);
  if (!c.Flush() && c.ReaderOfOutputGone()) return kExitOutputGone;
  if (plan.watch) {
    const double seconds = std::chrono::duration<double>(Steady::now() - started).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f s", seconds);
    c.Note("inventory: " + Counted(rounds, "round") + ", " +
           Counted(static_cast<long long>(tally.reads()), "read") + ", " +
           Counted(static_cast<long long>(tally.size()), "distinct tag") + ", " +
           Counted(failedRounds, "missed round") + ", " + duration);
  }
  return rc;
}

}  // namespace

void DeclareInventory(CommandTable& t) {
  struct Given {
    bool once = false, watch = false, unique = false, csv = false, json = false;
    std::string interval, rounds;
    CLI::Option *intervalOption = nullptr, *roundsOption = nullptr;
  };
  auto g = std::make_shared<Given>();
  auto& app =
      t.Add({"inventory",
             "inventory [--once|--watch] [--interval MS] [--rounds N] [--unique] [--csv|--json]",
             "list the tags the reader sees",
             "--once (default) asks once; --watch asks every --interval MS (default 500)\n"
             "until Ctrl-C or --rounds N rounds, then prints a summary on stderr.\n"
             "Lines: 'TIME EPC EXTRA' (TIME in UTC, EXTRA the byte the reader adds after\n"
             "the EPC); --csv: time,epc,extra; --json: one object per line.\n"
             "--unique: one row per EPC at the end instead: EPC COUNT FIRST_SEEN LAST_SEEN.\n"
             "An empty field prints no lines and notes '0 tags' on stderr.\n"},
            [g](const auto&, const auto&) -> Preparation {
              InventoryPlan plan;
              if (g->once && (g->watch || g->roundsOption->count()))
                return std::string("inventory: --once goes with neither --watch nor --rounds");
              if (g->csv && g->json)
                return std::string("inventory: choose one of --csv and --json");
              plan.watch = g->watch || g->roundsOption->count();
              if (g->intervalOption->count()) {
                const auto ms = ParseInteger(g->interval, 0, 3600000);
                if (!ms)
                  return "inventory: --interval must be 0 to 3600000 ms, got '" + g->interval + "'";
                plan.intervalMs = static_cast<int>(*ms);
              }
              if (g->roundsOption->count()) {
                const auto n = ParseInteger(g->rounds, 1, 1LL << 62);
                if (!n)
                  return "inventory: --rounds must be a positive number, got '" + g->rounds + "'";
                plan.rounds = *n;
              }
              plan.unique = g->unique;
              plan.format = g->csv ? Format::Csv : g->json ? Format::Json : Format::Text;
              return Prepared{[plan](Context& c) { return RunInventory(c, plan); }};
            });
  CommandTable::Flag(app, "--once", g->once);
  CommandTable::Flag(app, "--watch", g->watch);
  g->intervalOption = CommandTable::Value(app, "--interval", g->interval);
  g->roundsOption = CommandTable::Value(app, "--rounds", g->rounds);
  CommandTable::Flag(app, "--unique", g->unique);
  CommandTable::Flag(app, "--csv", g->csv);
  CommandTable::Flag(app, "--json", g->json);
}

}  // namespace cli
