// SPDX-License-Identifier: Apache-2.0
// inventory: once, or watched until stopped; plain lines are streamed, the
// unique table keeps one row per distinct EPC.
#include <chrono>
#include <cstdio>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/hex.h"
#include "cli/inventory_publishing.h"
#include "cli/json.h"
#include "cli/publish_options.h"
#include "cli/round_printer.h"
#include "gs1/epc_decode.h"
#include "reader/epc_tally.h"
#include "reader/tag_count_csv.h"
#include "wire/iso_time.h"

namespace cli {

namespace {

using Format = InventoryFormat;

// Asks the reader for the tags in its field, once or in rounds, and streams them, gathers them
// into one row per EPC, or hands them to a broker. The options first become a plan, where a faulty
// publish setting ends as an error text before the reader is asked. The action then runs the loop:
// a successful round goes to the tally and after it to the printer or the publisher, if there is
// one. A stop request, a lost line, a refusing sink or the last round breaks the loop into the
// closing steps.
struct InventoryPlan {
  bool watch = false;
  int intervalMs = 500;
  long long rounds = 0;  // 0: until stopped
  bool unique = false;
  Format format = Format::Text;
  bool csvHeader = true;  // --no-header leaves it off, for appending to a file
  std::shared_ptr<const publish::Settings> publish;  // --publish: rounds to a broker
};

// Failures after which the line is gone: a watch cannot go on.
bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

// The tally keeps EPCs as hexadecimal text, so the digits are parsed back to bytes here; text that
// does not parse is decoded as an empty EPC instead of stopping the table.
std::string UriOfHex(const std::string& epc) {
  const auto bytes = ParseHexBytes(epc);
  return gs1::DecodeEpc(bytes ? *bytes : std::vector<std::uint8_t>{}).uri;
}

void PrintTable(std::ostream& out, Format format, bool csvHeader, const reader::EpcTally& tally) {
  if (format == Format::Csv && csvHeader) out << reader::TagCountHeader() << reader::kCsvLineEnd;
  for (const auto& row : tally.Rows()) {
    const std::string first = wire::IsoTime(row.firstSeen), last = wire::IsoTime(row.lastSeen);
    const std::string uri = UriOfHex(row.epc);
    switch (format) {
      case Format::Text:
        out << row.epc << ' ' << row.count << ' ' << first << ' ' << last << ' ' << uri << '\n';
        break;
      case Format::Csv:
        out << reader::TagCountLine({row.epc, row.count, row.firstSeen, row.lastSeen, uri})
            << reader::kCsvLineEnd;
        break;
      case Format::Json:
        out << json::Emit({{"epc", row.epc},
                           {"count", row.count},
                           {"first_seen", first},
                           {"last_seen", last},
                           {"uri", uri}})
            << '\n';
        break;
    }
  }
}

int RunInventory(Context& c, const InventoryPlan& plan) {
  using Steady = std::chrono::steady_clock;
  reader::EpcTally tally;
  long long rounds = 0, failedRounds = 0;
  int rc = kExitOk;
  const auto started = Steady::now();
  if (!plan.unique && plan.format == Format::Csv && plan.csvHeader)
    c.out() << "time,epc,extra,uri" << reader::kCsvLineEnd;
  std::unique_ptr<publish::RoundPublisher> publishing;
  if (plan.publish && !(publishing = StartPublishing(c, *plan.publish, &rc))) return rc;
  // Every round goes to each of these in turn: the tally (the summary and
  // --unique), then the lines or the broker.
  RoundPrinter printer(c.out(), plan.format);
  // The tally must stay first: a round is then counted even when the publisher after it refuses.
  // With --unique nothing else is added, and the rows come from the tally at the end.
  std::vector<reader::RoundSink*> sinks = {&tally};
  if (publishing)
    sinks.push_back(publishing.get());
  else if (!plan.unique)
    sinks.push_back(&printer);

  for (;;) {
    // A stop is the normal end of a watch, which keeps its status, but a single inventory stopped
    // before it asked has no result and says so with its exit status.
    if (c.Stopped()) {
      if (!plan.watch) rc = kExitInterrupted;
      break;
    }
    const auto roundStart = Steady::now();
    auto result = c.session->Inventory();
    ++rounds;
    // A stop request can cut the exchange short, which shows up as a missing reply; the round is
    // taken back so that the summary does not count it as asked or missed.
    if (!result.ok() && c.Stopped() && result.failure == reader::Failure::NoReply) {
      --rounds;  // abandoned on the stop request: no round
      if (!plan.watch) rc = c.Fail("inventory", result);
      break;
    }
    if (!result.ok()) {
      if (!plan.watch || LinkGone(result.failure)) {
        rc = c.Fail("inventory", result);
        break;
      }
      ++failedRounds;  // a watch rides out a missed reply
      c.Note("inventory: " + std::string(reader::FailureName(result.failure)));
    } else {
      // One time is taken after the reply and shared by the tags of the round; the value is moved
      // out, so result must not be read below this line.
      const reader::Round round(reader::WallClock::now(), c.session->Address(),
                                std::move(result.value));
      bool taken = true;
      for (reader::RoundSink* sink : sinks)
        if (!(taken = sink->Take(round))) break;
      if (!taken) {
        rc = kExitBrokerRefused;  // the publisher, the one sink that can refuse, said why
        break;
      }
      if (!plan.watch && round.Tags().empty()) c.Note("inventory: 0 tags");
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
    // The interval runs from start to start, so the time the round took is taken off: with 500 ms
    // and a round of 120 ms the pause is 380 ms, and after a round of 700 ms left is -200 and the
    // next one follows at once.
    const int left =
        plan.intervalMs -
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (left > 0 && !c.Pause(left)) break;
  }

  // The first argument is true just for a run that ended well and had an end of its own, a single
  // inventory or --rounds; an open watch passes false, as it ends by being stopped. The second
  // lets Finish ask whether a stop has been requested.
  if (publishing)
    publishing->Finish(rc == kExitOk && (!plan.watch || plan.rounds > 0),
                       [&c] { return c.Stopped(); });
  // The failed exchanges above break instead of returning, so rows gathered before a lost line are
  // still printed here.
  if (plan.unique) PrintTable(c.out(), plan.format, plan.csvHeader, tally);
  if (!c.Flush() && c.ReaderOfOutputGone()) return kExitOutputGone;
  if (plan.watch) {
    const double seconds = std::chrono::duration<double>(Steady::now() - started).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f s", seconds);
    // Missed rounds are part of the round count: ten rounds with two missed give 10 and 2, while
    // reads and distinct tags come from the eight that were answered.
    c.Note("inventory: " + Counted(rounds, "round") + ", " +
           Counted(static_cast<long long>(tally.Reads()), "read") + ", " +
           Counted(static_cast<long long>(tally.Distinct()), "distinct tag") + ", " +
           Counted(failedRounds, "missed round") + ", " + duration);
  }
  return rc;
}

// inventory's options as given.
struct InventoryOptions {
  bool once = false, watch = false, unique = false, csv = false, noHeader = false, json = false;
  int intervalMs = 500;
  // Left empty unless --rounds is given, because its mere presence turns the run into a watch.
  std::optional<long long> rounds;
  PublishOptions publish;
};

Preparation PrepareInventory(const InventoryOptions& o) {
  InventoryPlan plan;
  plan.csvHeader = !o.noHeader;
  plan.watch = o.watch || o.rounds;
  plan.intervalMs = o.intervalMs;
  plan.rounds = o.rounds.value_or(0);
  plan.unique = o.unique;
  plan.format = o.csv ? Format::Csv : o.json ? Format::Json : Format::Text;
  if (o.publish.broker) {
    publish::Settings settings = o.publish.settings;
    if (auto error = CompletePublishSettings(o.publish, &settings)) return "inventory: " + *error;
    plan.publish = std::make_shared<const publish::Settings>(std::move(settings));
  }
  return Prepared{[plan](Context& c) { return RunInventory(c, plan); }};
}

}  // namespace

void DeclareInventory(CommandTable& t) {
  // The parser fills these fields after this function has returned, and the handler's shared
  // pointer keeps them alive until then.
  auto o = std::make_shared<InventoryOptions>();
  auto& app =
      t.Add({"inventory",
             "inventory [--once|--watch] [--interval MS] [--rounds N] [--unique]\n"
             "                        [--csv [--no-header]|--json]\n"
             "                        [--publish mqtt://HOST[:PORT]/PREFIX [publish options]]",
             "list the tags the reader sees",
             "Lines: 'TIME EPC EXTRA' (TIME in UTC, EXTRA the byte the reader adds after\n"
             "the EPC); a watch prints a summary on stderr at the end.\n"
             "URI: the EPC's GS1 pure identity (or its raw form), as 'uhfctl decode' shows.\n"
             "An empty field prints no lines and notes '0 tags' on stderr.\n"},
            [o](const CommandLine&, const auto&) { return PrepareInventory(*o); });
  auto* once = t.Flag(app, "--once", o->once, "ask once (the default)");
  auto* watch =
      t.Flag(app, "--watch", o->watch, "ask every --interval MS until Ctrl-C or --rounds N");
  t.Number(app, "--interval", o->intervalMs, 0, 3600000, "MS", "0 to 3600000 ms",
           "between a watch's rounds (default 500)");
  auto* rounds = t.Number(app, "--rounds", o->rounds, 1, 1LL << 62, "N", "a positive number",
                          "watch N rounds, then stop");
  auto* unique = t.Flag(app, "--unique", o->unique,
                        "one row per EPC at the end instead:\n"
                        "EPC COUNT FIRST_SEEN LAST_SEEN URI");
  auto* csv = t.Flag(app, "--csv", o->csv, "time,epc,extra,uri (CRLF line ends)");
  auto* noHeader =
      t.Flag(app, "--no-header", o->noHeader, "the CSV without its header, for >> FILE");
  auto* json = t.Flag(app, "--json", o->json, "one object per line");
  CommandTable::OneOf({once, watch});
  CommandTable::OneOf({once, rounds});
  CommandTable::OneOf({csv, json});
  t.GoesWith(noHeader, csv);
  // inventory --publish (publish/)
  auto* publish = DeclarePublishOptions(t, app, o->publish);
  // Paired one by one: a single group of four would also forbid --unique with --csv or --json,
  // which is allowed.
  for (CLI::Option* output : {unique, csv, json}) CommandTable::OneOf({publish, output});
}

}  // namespace cli
