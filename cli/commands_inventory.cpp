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
#include "cli/round_printer.h"
#include "gs1/epc_decode.h"
#include "reader/epc_tally.h"
#include "reader/tag_count_csv.h"
#include "wire/iso_time.h"

namespace cli {

namespace {

using Format = InventoryFormat;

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
  std::vector<reader::RoundSink*> sinks = {&tally};
  if (publishing)
    sinks.push_back(publishing.get());
  else if (!plan.unique)
    sinks.push_back(&printer);

  for (;;) {
    if (c.Stopped()) {
      if (!plan.watch) rc = kExitInterrupted;
      break;
    }
    const auto roundStart = Steady::now();
    auto result = c.session->Inventory();
    ++rounds;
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
    const int left =
        plan.intervalMs -
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (left > 0 && !c.Pause(left)) break;
  }

  if (publishing)
    publishing->Finish(rc == kExitOk && (!plan.watch || plan.rounds > 0),
                       [&c] { return c.Stopped(); });
  if (plan.unique) PrintTable(c.out(), plan.format, plan.csvHeader, tally);
  if (!c.Flush() && c.ReaderOfOutputGone()) return kExitOutputGone;
  if (plan.watch) {
    const double seconds = std::chrono::duration<double>(Steady::now() - started).count();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.1f s", seconds);
    c.Note("inventory: " + Counted(rounds, "round") + ", " +
           Counted(static_cast<long long>(tally.Reads()), "read") + ", " +
           Counted(static_cast<long long>(tally.Distinct()), "distinct tag") + ", " +
           Counted(failedRounds, "missed round") + ", " + duration);
  }
  return rc;
}

Preparation PrepareInventory(const CommandLine& line) {
  InventoryPlan plan;
  if (line.Has("--once") && (line.Has("--watch") || line.Has("--rounds")))
    return std::string("inventory: --once goes with neither --watch nor --rounds");
  if (line.Has("--csv") && line.Has("--json"))
    return std::string("inventory: choose one of --csv and --json");
  if (line.Has("--no-header") && !line.Has("--csv"))
    return std::string("inventory: --no-header goes with --csv");
  plan.csvHeader = !line.Has("--no-header");
  plan.watch = line.Has("--watch") || line.Has("--rounds");
  if (const auto* v = line.Value("--interval")) {
    const auto ms = ParseInteger(*v, 0, 3600000);
    if (!ms) return "inventory: --interval must be 0 to 3600000 ms, got '" + *v + "'";
    plan.intervalMs = static_cast<int>(*ms);
  }
  if (const auto* v = line.Value("--rounds")) {
    const auto n = ParseInteger(*v, 1, 1LL << 62);
    if (!n) return "inventory: --rounds must be a positive number, got '" + *v + "'";
    plan.rounds = *n;
  }
  plan.unique = line.Has("--unique");
  plan.format = line.Has("--csv") ? Format::Csv : line.Has("--json") ? Format::Json : Format::Text;
  auto publish = PreparePublishing(line);
  if (auto* error = std::get_if<std::string>(&publish)) return *error;
  plan.publish = std::get<0>(publish);
  if (plan.publish && (plan.unique || plan.format != Format::Text))
    return std::string("inventory: --publish goes with none of --unique, --csv, --json");
  return Prepared{[plan](Context& c) { return RunInventory(c, plan); }};
}

}  // namespace

void DeclareInventory(CommandTable& t) {
  auto& app = t.Add(
      {"inventory",
       "inventory [--once|--watch] [--interval MS] [--rounds N] [--unique]\n"
       "                        [--csv [--no-header]|--json]\n"
       "                        [--publish mqtt://HOST[:PORT]/PREFIX [publish options]]",
       "list the tags the reader sees",
       "--once (default) asks once; --watch asks every --interval MS (default 500)\n"
       "until Ctrl-C or --rounds N rounds, then prints a summary on stderr.\n"
       "Lines: 'TIME EPC EXTRA' (TIME in UTC, EXTRA the byte the reader adds after\n"
       "the EPC); --csv: time,epc,extra,uri (CRLF line ends; --no-header leaves the\n"
       "header off, for >> FILE); --json: one object per line.\n"
       "--unique: one row per EPC at the end instead: EPC COUNT FIRST_SEEN LAST_SEEN URI.\n"
       "URI: the EPC's GS1 pure identity (or its raw form), as 'uhfctl decode' shows.\n"
       "An empty field prints no lines and notes '0 tags' on stderr.\n"
       "--publish mqtt://HOST[:PORT]/PREFIX (or mqtts://): each round to the broker\n"
       "instead of stdout, as PREFIX/READER/reads, arrivals and departures as\n"
       "PREFIX/READER/events, the reader's state (retained) as PREFIX/READER/status.\n"
       "  --reader-id NAME     READER (default: the port's base name and the address)\n"
       "  --client-id ID       the MQTT client id (default: uhfctl-HOSTNAME-READER)\n"
       "  --mqtt-user NAME     the broker user; the password only from\n"
       "                       $UHFCTL_MQTT_PASSWORD or --mqtt-password-file FILE (mode 600)\n"
       "  --ca-file, --cert, --key FILE   TLS (mqtts://): the CA, a client certificate\n"
       "  --qos 0|1|2          (default 1)\n"
       "  --queue ROUNDS       rounds kept while the broker is away (default 10000);\n"
       "  --queue-bytes BYTES  ... and at most so many bytes (default 100000000);\n"
       "                       when full, the oldest are dropped and counted\n"
       "  --depart-after MS    a tag departs when not read for MS (default 3000)\n"},
      [](const CommandLine& line, const auto&) { return PrepareInventory(line); });
  for (const char* flag : {"--once", "--watch", "--unique", "--csv", "--no-header", "--json"})
    app.add_flag(flag)->disable_flag_override();
  for (const char* option :
       {"--interval", "--rounds",
        // inventory --publish (publish/)
        "--publish", "--reader-id", "--client-id", "--mqtt-user", "--mqtt-password-file",
        "--ca-file", "--cert", "--key", "--qos", "--queue", "--queue-bytes", "--depart-after"})
    app.add_option(option);
}

}  // namespace cli
