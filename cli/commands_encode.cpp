// encode: numbered EPCs written to one tag after another.
#include <set>

#include "cli/command_table.h"
#include "cli/epc_template.h"
#include "cli/failure_text.h"
#include "cli/hex.h"

namespace cli {

namespace {

constexpr int kEpcBank = 1;
constexpr int kEpcWordAddress = 2;

struct EncodePlan {
  EpcTemplate pattern;
  std::uint64_t from = 0;
  long long count = 0;  // 0: until stopped
  bool verify = false;
  int intervalMs = 200;
};

bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

// The EPC of a record: the bytes its checksum covers.
std::vector<std::uint8_t> RecordEpc(const reader::TagRecord& record) {
  const auto& b = record.bytes;
  return b.empty() ? b : std::vector<std::uint8_t>(b.begin(), b.end() - 1);
}

int RunEncode(Context& c, const EncodePlan& plan) {
  std::uint64_t next = plan.from;
  long long written = 0;
  int rc = kExitOk;
  std::size_t crowdNoted = 0;                   // tag count last warned about
  std::set<std::vector<std::uint8_t>> skipped;  // noted once each, bounded by the tags shown

  for (;;) {
    if (c.Stopped() || (plan.count > 0 && written >= plan.count)) break;
    if (next > plan.pattern.MaxNumber()) {
      c.Error("encode", "the counter field is full", kExitOk);
      break;
    }
    const auto field = c.session->Inventory();
    if (!field.ok()) {
      if (LinkGone(field.failure)) {
        rc = c.Fail("encode", field.failure);
        break;
      }
    } else if (field.value.size() > 1) {
      if (crowdNoted != field.value.size())
        c.Note("encode: " + std::to_string(field.value.size()) + " tags in the field, leave one");
      crowdNoted = field.value.size();
    } else if (field.value.size() == 1) {
      crowdNoted = 0;
      const auto epc = RecordEpc(field.value[0]);
      if (plan.pattern.Matches(epc)) {
        // Already encoded (by this batch or an earlier one): wait for the next tag.
        if (skipped.size() < 1024 && skipped.insert(epc).second && written == 0)
          c.Note("encode: tag " + HexCompact(epc) + " already has the pattern, waiting");
      } else {
        // The number is spent once its frame has gone out, whatever follows.
        const std::uint64_t number = next++;
        const auto target = plan.pattern.Epc(number);
        const auto write = c.session->WriteMemory(kEpcBank, kEpcWordAddress, target);
        if (!write.ok()) {
          // Stopped in the middle: the batch ends as stopping it does.
          if (c.Stopped())
            c.Note("encode: stopped while writing " + std::to_string(number) +
                   "; the tag may hold it");
          else
            rc = c.Fail("encode: writing " + std::to_string(number), write.failure);
          break;
        }
        if (plan.verify) {
          const auto back = c.session->ReadEpc();
          if (!back.ok()) {
            if (c.Stopped())
              c.Note("encode: stopped while verifying " + std::to_string(number));
            else
              rc = c.Fail("encode: verifying " + std::to_string(number), back.failure);
            break;
          }
          if (back.value != target) {
            rc = c.Error("encode",
                         "verify failed for " + std::to_string(number) + ": wrote " +
                             HexCompact(target) + ", read back " + HexCompact(back.value),
                         kExitMismatch);
            break;
          }
        }
        c.out() << number << ' ' << HexCompact(target) << '\n';
        c.out().flush();
        ++written;
        if (!c.out()) {  // the record is lost: writing more tags would lose theirs too
          rc = c.Error("encode",
                       "cannot write the output; the last number written to a tag was " +
                           std::to_string(number),
                       kExitFailed);
          break;
        }
        continue;  // look again at once: the tag should now have the pattern
      }
    }
    if (!c.Pause(plan.intervalMs)) break;
  }
  c.Note("encode: " + Counted(written, "tag") + " written, next number " + std::to_string(next));
  return rc;
}

}  // namespace

void DeclareEncode(CommandTable& t) {
  struct Given {
    std::string from, pattern, count, interval;
    bool verify = false;
    CLI::Option *fromOption, *patternOption, *countOption, *intervalOption;
  };
  auto g = std::make_shared<Given>();
  auto& app = t.Add(
      {"encode", "encode --from N --template PATTERN [--verify] [--count K] [--interval MS]",
       "write numbered EPCs to one tag after another",
       "PATTERN: 24 characters, hexadecimal digits and one counter field of 'n'\n"
       "(decimal digits) or 'x' (hexadecimal), e.g. E2801160000000000000nnnn.\n"
       "Place one tag at a time: each new tag gets the next number, from N on; a tag\n"
       "that already has the pattern's form is left alone, and no number is ever\n"
       "written twice. Output: 'NUMBER EPC' per tag. Stops after K tags, on Ctrl-C,\n"
       "or on a failure (--verify: a tag that does not read back exits with 6;\n"
       "output that cannot be written exits with 1, naming the last number).\n"
       "The next unused number is reported at the end.\n"},
      [g](const auto&, const auto&) -> Preparation {
        if (!g->fromOption->count() || !g->patternOption->count())
          return std::string("encode: --from N and --template PATTERN are needed");
        std::string error;
        auto parsed = EpcTemplate::Parse(g->pattern, &error);
        if (!parsed) return "encode: " + error;
        EncodePlan plan{*parsed};
        const auto start = ParseInteger(g->from, 0, static_cast<long long>(parsed->MaxNumber()));
        if (!start)
          return "encode: --from must be 0 to " + std::to_string(parsed->MaxNumber()) + ", got '" +
                 g->from + "'";
        plan.from = static_cast<std::uint64_t>(*start);
        if (g->countOption->count()) {
          const auto n = ParseInteger(g->count, 1, 1LL << 62);
          if (!n) return "encode: --count must be a positive number, got '" + g->count + "'";
          plan.count = *n;
        }
        if (g->intervalOption->count()) {
          const auto ms = ParseInteger(g->interval, 0, 60000);
          if (!ms) return "encode: --interval must be 0 to 60000 ms, got '" + g->interval + "'";
          plan.intervalMs = static_cast<int>(*ms);
        }
        plan.verify = g->verify;
        return Prepared{[plan](Context& c) { return RunEncode(c, plan); }};
      });
  g->fromOption = CommandTable::Value(app, "--from", g->from);
  g->patternOption = CommandTable::Value(app, "--template", g->pattern);
  CommandTable::Flag(app, "--verify", g->verify);
  g->countOption = CommandTable::Value(app, "--count", g->count);
  g->intervalOption = CommandTable::Value(app, "--interval", g->interval);
}

}  // namespace cli
