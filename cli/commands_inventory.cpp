// inventory: once, or watched until stopped; plain lines are streamed, the
// unique table keeps one row per distinct EPC.
#include <chrono>
#include <cstdio>

#include "cli/context.h"
#include "cli/hex.h"
#include "cli/inventory_tally.h"
#include "cli/json.h"
#include "cli/publish/inventory_publishing.h"
#include "gs1/epc_decode.h"

namespace cli {

namespace {

enum class Format { Text, Csv, Json };

struct InventoryPlan {
  bool watch = false;
  int intervalMs = 500;
  long long rounds = 0;  // 0: until stopped
  bool unique = false;
  Format format = Format::Text;
  std::shared_ptr<const PublishSettings> publish;  // --publish: rounds to a broker
};

// Failures after which the line is gone: a watch cannot go on.
bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

// The GS1 identity of a record's EPC (the bytes its checksum covers).
std::string UriOf(const reader::TagRecord& record) {
  const auto& b = record.bytes;
  return gs1::DecodeEpc(std::span(b.data(), b.empty() ? 0 : b.size() - 1)).uri;
}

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
      out << time << ',' << read.epc << ',' << read.extra << ',' << uri << '\n';
      break;
    case Format::Json:
      out << json::Emit(json::Value::Object()
                            .Add("time", json::Value::String(time))
                            .Add("epc", json::Value::String(read.epc))
                            .Add("extra", json::Value::String(read.extra))
                            .Add("uri", json::Value::String(uri)))
          << '\n';
      break;
  }
}

void PrintTable(std::ostream& out, Format format, const InventoryTally& tally) {
  if (format == Format::Csv) out << "epc,count,first_seen,last_seen,uri\n";
  for (const auto& row : tally.Rows()) {
    const std::string first = IsoTime(row.firstSeen), last = IsoTime(row.lastSeen);
    const std::string uri = UriOfHex(row.epc);
    switch (format) {
      case Format::Text:
        out << row.epc << ' ' << row.count << ' ' << first << ' ' << last << ' ' << uri << '\n';
        break;
      case Format::Csv:
        out << row.epc << ',' << row.count << ',' << first << ',' << last << ',' << uri << '\n';
        break;
      case Format::Json:
        out << json::Emit(json::Value::Object()
                              .Add("epc", json::Value::String(row.epc))
                              .Add("count", json::Value::Number(static_cast<long long>(row.count)))
                              .Add("first_seen", json::Value::String(first))
                              .Add("last_seen", json::Value::String(last))
                              .Add("uri", json::Value::String(uri)))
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
  if (!plan.unique && plan.format == Format::Csv) c.out() << "time,epc,extra,uri\n";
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
      const auto now = WallClock::now();
      const std::string time = plan.unique ? std::string() : IsoTime(now);
      for (const auto& record : result.value) {
        const TagRead read = SplitRecord(record);
        tally.Add(read.epc, now);
        if (!plan.unique && !publishing)
          PrintRead(c.out(), plan.format, time, read,
                    plan.format == Format::Text ? std::string() : UriOf(record));
      }
      if (publishing) publishing->Round(c, now, result.value);
      c.out().flush();
      if (!c.out()) {  // a closed pipe: nobody reads the lines any more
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
  if (plan.unique) PrintTable(c.out(), plan.format, tally);
  c.out().flush();
  if (plan.watch) {
    const double seconds = std::chrono::duration<double>(Steady::now() - started).count();
    char summary[200];
    std::snprintf(
        summary, sizeof summary,
        "inventory: %lld rounds, %llu reads, %zu distinct tags, %lld missed rounds, %.1f s", rounds,
        static_cast<unsigned long long>(tally.reads()), tally.size(), failedRounds, seconds);
    c.Note(summary);
  }
  return rc;
}

}  // namespace

Preparation PrepareInventory(const CommandLine& line) {
  InventoryPlan plan;
  if (line.Has("--once") && (line.Has("--watch") || line.Has("--rounds")))
    return std::string("inventory: --once goes with neither --watch nor --rounds");
  if (line.Has("--csv") && line.Has("--json"))
    return std::string("inventory: choose one of --csv and --json");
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

}  // namespace cli
