// SPDX-License-Identifier: Apache-2.0
// inventory: once, or watched until stopped; plain lines are streamed, the
// unique table keeps one row per distinct EPC.
#include <chrono>
#include <cstdio>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/hex.h"
#include "cli/json.h"
#include "cli/publish/inventory_publishing.h"
#include "cli/publish_options.h"
#include "cli/tag_read.h"
#include "gs1/epc_decode.h"
#include "reader/epc_tally.h"
#include "reader/tag_count_csv.h"

namespace cli {

namespace {

enum class Format { Text, Csv, Json };

struct InventoryPlan {
  bool watch = false;
  int intervalMs = 500;
  long long rounds = 0;  // 0: until stopped
  bool unique = false;
  Format format = Format::Text;
  bool csvHeader = true;  // --no-header leaves it off, for appending to a file
  std::shared_ptr<const PublishSettings> publish;  // --publish: rounds to a broker
};

// Failures after which the line is gone: a watch cannot go on.
bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

// The GS1 identity of a record's EPC.
std::string UriOf(const reader::TagRecord& record) { return gs1::DecodeEpc(record.Epc()).uri; }

std::string UriOfHex(const std::string& epc) {
  const auto bytes = ParseHexBytes(epc);
  return gs1::DecodeEpc(bytes ? *bytes : std::vector<std::uint8_t>{}).uri;
}

// uri: only for --csv and --json, the text lines keep their three columns.
void PrintRead(std::ostream& out, Format format, const std::string& time, const TagRead& read,
               const std::string& uri) {
  switch (format) {
    case Format::Text: out << time << ' ' << read.epc << ' ' << read.extra << '\n'; break;
    case Format::Csv:
      out << time << ',' << read.epc << ',' << read.extra << ',' << uri << reader::kCsvLineEnd;
      break;
    case Format::Json:
      // One line per read, written field by field: a watch prints many.
      out << "{\"time\":" << json::Quoted(time) << ",\"epc\":" << json::Quoted(read.epc)
          << ",\"extra\":" << json::Quoted(read.extra) << ",\"uri\":" << json::Quoted(uri) << "}\n";
      break;
  }
}

void PrintTable(std::ostream& out, Format format, bool csvHeader, const reader::EpcTally& tally) {
  if (format == Format::Csv && csvHeader) out << reader::TagCountHeader() << reader::kCsvLineEnd;
  for (const auto& row : tally.Rows()) {
    const std::string first = IsoTime(row.firstSeen), last = IsoTime(row.lastSeen);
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
  std::unique_ptr<InventoryPublishing> publishing;
  if (plan.publish && !(publishing = StartPublishing(c, *plan.publish, &rc))) return rc;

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
      const auto now = reader::WallClock::now();
      const std::string time = plan.unique ? std::string() : IsoTime(now);
      for (const auto& record : result.value) {
        const TagRead read = TagReadOf(record);
        tally.Add(read.epc, now);
        if (!plan.unique && !publishing)
          PrintRead(c.out(), plan.format, time, read,
                    plan.format == Format::Text ? std::string() : UriOf(record));
      }
      if (publishing && (rc = publishing->Round(c, now, result.value)) != kExitOk) break;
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

  if (publishing) publishing->Finish(c, rc == kExitOk && (!plan.watch || plan.rounds > 0));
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

// inventory's options as given.
struct InventoryOptions {
  bool once = false, watch = false, unique = false, csv = false, noHeader = false, json = false;
  int intervalMs = 500;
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
    PublishSettings settings = o.publish.settings;
    if (auto error = CompletePublishSettings(o.publish, &settings)) return "inventory: " + *error;
    plan.publish = std::make_shared<const PublishSettings>(std::move(settings));
  }
  return Prepared{[plan](Context& c) { return RunInventory(c, plan); }};
}

}  // namespace

void DeclareInventory(CommandTable& t) {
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
  // inventory --publish (cli/publish/)
  auto* publish = DeclarePublishOptions(t, app, o->publish);
  for (CLI::Option* output : {unique, csv, json}) CommandTable::OneOf({publish, output});
}

}  // namespace cli
