// SPDX-License-Identifier: Apache-2.0
// encode: numbered EPCs written to one tag after another.
#include <set>

#include "cli/command_table.h"
#include "cli/encode_batch.h"
#include "cli/epc_template.h"
#include "cli/epc_write.h"
#include "cli/failure_text.h"
#include "cli/hex.h"
#include "cli/single_tag.h"

namespace cli {

namespace {

// Tells a failure of the connection itself from a failure of one look at the field. The batch asks
// this only after a failed inventory: these three end it, while any other failure there is passed
// over and the field is looked at again after the pause.
bool LinkGone(reader::Failure f) {
  return f == reader::Failure::PortLost || f == reader::Failure::PortClosed ||
         f == reader::Failure::NotWritten;
}

}  // namespace

// Runs the batch as a polling loop: each round takes one inventory and acts only when exactly one
// tag answers. The pattern decides whether that tag is done or gets the next number, so no list of
// finished tags is needed. With from 7 and count 2 it writes 7 and 8, then reports 9 as next. The
// result is kExitOk unless a step sets rc before leaving the loop.
int RunEncodeBatch(Context& c, const EncodePlan& plan) {
  std::uint64_t next = plan.from;
  long long written = 0;
  int rc = kExitOk;
  std::size_t crowdNoted = 0;                   // tag count last warned about
  std::set<std::vector<std::uint8_t>> skipped;  // noted once each, bounded by the tags shown

  for (;;) {
    // A count of zero or less sets no limit.
    if (c.Stopped() || (plan.count > 0 && written >= plan.count)) break;
    // The largest number itself is still written; only the one after it stops the batch. rc is
    // left alone, so running out of numbers ends as a success.
    if (next > plan.pattern.maxNumber) {
      c.Error("encode", "the counter field is full", kExitOk);
      break;
    }
    const auto field = c.session->Inventory();
    if (!field.ok()) {
      if (LinkGone(field.failure)) {
        rc = c.Fail("encode", field);
        break;
      }
    } else if (field.value.size() > 1) {
      // Noted only when the number of tags changes, so a crowd left in the field does not repeat
      // the note every round. A round with a single tag resets this; an empty field does not.
      if (crowdNoted != field.value.size()) c.Note("encode: " + CrowdText(field.value.size()));
      crowdNoted = field.value.size();
    } else if (field.value.size() == 1) {
      crowdNoted = 0;
      std::vector<std::uint8_t> epc(field.value[0].Epc().begin(), field.value[0].Epc().end());
      bool encoded = plan.pattern.matches(epc);
      std::uint16_t pc = 0;
      if (!encoded) {
        // The PC word, for the length the EPC is written with; and the
        // whole EPC when the inventory shows only its first words.
        const auto tag = ReadTagEpc(*c.session, epc);
        // Unlike a failed inventory, any failure here ends the batch. No number has been taken
        // yet, so the closing note still offers the same one.
        if (!tag.ok()) {
          if (c.Stopped())
            c.Note("encode: stopped while reading the tag's PC word");
          else
            rc = c.Fail("encode: reading the tag's PC word", tag);
          break;
        }
        pc = tag.value.pc;
        // The match above may have failed only because the EPC was cut short, so the whole one is
        // tested again. Without this, a tag that already has the pattern would be given a second
        // number.
        if (tag.value.epc.size() > epc.size()) {
          epc = tag.value.epc;
          encoded = plan.pattern.matches(epc);
        }
      }
      // The set insert comes before the test of written, so tags are remembered even when no note
      // is due. Once a tag has been written the notes cease, since the tag just encoded is met
      // here on the next round.
      if (encoded) {
        // Already encoded (by this batch or an earlier one): wait for the next tag.
        if (skipped.size() < 1024 && skipped.insert(epc).second && written == 0)
          c.Note("encode: tag " + wire::HexCompact(epc) + " already has the pattern, waiting");
      } else {
        // The number is spent once its frame has gone out, whatever follows.
        const std::uint64_t number = next++;
        std::string why;
        // An empty result means the number could not be encoded; the GS1 numbering then puts the
        // reason in why.
        const auto target = plan.pattern.epc(number, &why);
        if (target.empty()) {
          rc = c.Error("encode", why, kExitFailed);
          break;
        }
        const auto write = WriteEpcWithLength(*c.session, pc, target);
        // next has already moved on, so a failed or stopped write still uses up its number: if 41
        // fails, the closing note says 42.
        if (!write.ok()) {
          // Stopped in the middle: the batch ends as stopping it does.
          if (c.Stopped())
            c.Note("encode: stopped while writing " + std::to_string(number) +
                   "; the tag may hold it");
          else
            rc = c.Fail("encode: writing " + std::to_string(number), write);
          break;
        }
        // Verification comes before the record is printed, so a number that fails it appears in
        // the error but not in the output, and is not counted as written.
        if (plan.verify) {
          const auto back = ReadBackEpc(*c.session, target.size());
          if (!back.ok()) {
            if (c.Stopped())
              c.Note("encode: stopped while verifying " + std::to_string(number));
            else
              rc = c.Fail("encode: verifying " + std::to_string(number), back);
            break;
          }
          if (const auto difference = ReadBackDifference(back.value, target); !difference.empty()) {
            rc = c.Error("encode",
                         "verify failed for " + std::to_string(number) + ": wrote " +
                             wire::HexCompact(target) + ", " + difference,
                         kExitMismatch);
            break;
          }
        }
        c.out() << number << ' ' << wire::HexCompact(target);
        // describe is empty for a --template batch, which prints no third column; a GS1 batch
        // prints the URI here.
        if (plan.pattern.describe) c.out() << ' ' << plan.pattern.describe(target);
        c.out() << '\n';
        // Flushed per tag, so the record is handed on before another tag is touched and a failed
        // output shows in the stream state tested below.
        c.out().flush();
        // Counted before the output is tested, because the tag holds the number even if its record
        // is lost.
        ++written;
        if (!c.out()) {  // the record is lost: writing more tags would lose theirs too
          rc = c.Error("encode",
                       "cannot write the output; the last number written to a tag was " +
                           std::to_string(number),
                       kExitFailed);
          break;
        }
        // Skips the pause but not the tests at the top, so the last tag of a --count batch ends it
        // at once.
        continue;  // look again at once: the tag should now have the pattern
      }
    }
    if (!c.Pause(plan.intervalMs)) break;
  }
  // Every way out of the loop passes here, so the number to resume from is reported after failures
  // too.
  c.Note("encode: " + Counted(written, "tag") + " written, next number " + std::to_string(next));
  return rc;
}

namespace {

// Turns the bound options into a plan, or into a usage message before the reader is used. The plan
// is captured by value, so the action does not depend on o afterwards.
Preparation PrepareEncode(const EncodeOptions& o) {
  if (IsGs1Encode(o)) {
    auto gs1 = PrepareGs1Numbering(o);
    if (auto* error = std::get_if<std::string>(&gs1)) return *error;
    // Only the numbering member is moved out; from is still intact when read on the next line.
    EncodePlan plan{std::move(std::get<Gs1Numbering>(gs1).numbering)};
    plan.from = std::get<Gs1Numbering>(gs1).from;
    plan.count = o.count;
    plan.intervalMs = o.intervalMs;
    plan.verify = o.verify;
    return Prepared{[plan](Context& c) { return RunEncodeBatch(c, plan); }};
  }
  // Also guards the dereferences below. The declared relations catch --template without --from,
  // but not a line that gives neither.
  if (!o.from || !o.pattern)
    return std::string("encode: --from N and --template PATTERN are needed");
  for (const auto& [given, name] :
       {std::pair{o.prefixDigits.has_value(), "--prefix-digits"},
        std::pair{o.filter.has_value(), "--filter"}, std::pair{o.scheme.has_value(), "--scheme"}})
    if (given) return "encode: " + std::string(name) + " goes with a GS1 key, not --template";
  std::string error;
  auto parsed = EpcTemplate::Parse(*o.pattern, &error);
  if (!parsed) return "encode: " + error;
  const EpcTemplate counter = *parsed;
  // The lambdas hold their own copy of the template, since parsed ends with this function.
  EncodePlan plan{
      EpcNumbering{[counter](std::uint64_t n, std::string*) { return counter.Epc(n); },
                   [counter](const std::vector<std::uint8_t>& epc) { return counter.Matches(epc); },
                   counter.MaxNumber(),
                   {}}};
  // The option's own check could not know the size of the counter field, so the real upper limit
  // is applied here, once the template is parsed.
  const auto start = ParseInteger(*o.from, 0, static_cast<long long>(parsed->MaxNumber()));
  if (!start)
    return "encode: --from must be 0 to " + std::to_string(parsed->MaxNumber()) + ", got '" +
           *o.from + "'";
  plan.from = static_cast<std::uint64_t>(*start);
  plan.count = o.count;
  plan.intervalMs = o.intervalMs;
  plan.verify = o.verify;
  return Prepared{[plan](Context& c) { return RunEncodeBatch(c, plan); }};
}

}  // namespace

// The options live in a shared object held by the prepare step, because the parser fills these
// fields after this function has returned.
void DeclareEncode(CommandTable& t) {
  auto o = std::make_shared<EncodeOptions>();
  auto& app = t.Add(
      {"encode",
       "encode --from N --template PATTERN [--verify] [--count K] [--interval MS]\n"
       "       uhfctl [OPTIONS] encode --sgtin GTIN14|--sscc DIGITS|--grai GRAI|--giai DIGITS\n"
       "              --prefix-digits N --filter F --from SERIAL [--scheme NAME]\n"
       "              [--verify] [--count K] [--interval MS]",
       "write numbered EPCs to one tag after another",
       "PATTERN: 24 characters, hexadecimal digits and one counter field of 'n'\n"
       "(decimal digits) or 'x' (hexadecimal), e.g. E2801160000000000000nnnn.\n"
       "Place one tag at a time: each new tag gets the next number, from N on; a tag\n"
       "that already has the pattern's form is left alone, and no number is ever\n"
       "written twice. Output: 'NUMBER EPC' per tag. Stops after K tags, on Ctrl-C,\n"
       "or on a failure (--verify: a tag that does not read back exits with 6;\n"
       "output that cannot be written exits with 1, naming the last number).\n"
       "The next unused number is reported at the end.\n"
       "With a GS1 key the EPCs are GS1 encodings, the number the serial; a serial\n"
       "with a leading zero keeps its width. Output: 'NUMBER EPC URI'.\n"},
      [o](const CommandLine&, const auto&) { return PrepareEncode(*o); });
  // A first, wide check common to both modes. The template's limit, and the GS1 rule that the
  // serial be decimal digits only, are applied when the plan is prepared.
  auto* from =
      t.Text(app, "--from", o->from, "N", "the first number (with a GS1 key: the first serial)",
             [](const std::string& v) -> std::optional<std::string> {
               if (ParseInteger(v, 0, 999999999999999999LL)) return std::nullopt;
               return "must be a whole number, got '" + v + "'";
             });
  auto* pattern =
      t.Text(app, "--template", o->pattern, "PATTERN", "the EPC with its counter field, as above");
  t.Flag(app, "--verify", o->verify, "read each EPC back; a difference exits with 6");
  t.Number(app, "--count", o->count, 1, 1LL << 62, "K", "a positive number",
           "stop after K tags (default: until Ctrl-C)");
  t.Number(app, "--interval", o->intervalMs, 0, 60000, "MS", "0 to 60000 ms",
           "how often to look for the next tag (default 200)");
  auto* sgtin =
      t.Text(app, "--sgtin", o->sgtin, "GTIN14", "a GTIN-14; the serial counts from --from");
  // With --prefix-digits 7 this takes 8 digits, leaving 16 - 7 = 9 for the serial reference: 5
  // becomes 000000005, and a check digit brings the whole to 18.
  auto* sscc = t.Text(app, "--sscc", o->sscc, "DIGITS",
                      "the extension digit and company prefix; the serial\n"
                      "reference counts from --from, zero-padded");
  auto* grai = t.Text(app, "--grai", o->grai, "GRAI", "a GRAI without its serial");
  auto* giai = t.Text(app, "--giai", o->giai, "DIGITS",
                      "the company prefix and any fixed start of the asset\n"
                      "reference; the number is appended");
  auto* prefix = t.Number(app, "--prefix-digits", o->prefixDigits, 6, 12, "N", "6 to 12",
                          "the company prefix's length (6 to 12)");
  auto* filter =
      t.Number(app, "--filter", o->filter, 0, 7, "F", "0 to 7", "the filter value (0 to 7)");
  // Any listed scheme passes here; whether it fits the key is tested in PrepareGs1Numbering, which
  // refuses grai-170 with --sgtin, for instance.
  t.Word(app, "--scheme", o->scheme, EncodingSchemeNames(), "NAME",
         "sgtin-198, grai-170 or giai-202 for serials the 96-bit\n"
         "schemes cannot hold (default: the 96-bit one)");
  CommandTable::OneOf({pattern, sgtin, sscc, grai, giai});
  CommandTable::Needs(pattern, from);
  // PrepareGs1Numbering dereferences all three without testing them, so a key option added here
  // must also be in this list.
  for (CLI::Option* key : {sgtin, sscc, grai, giai})
    for (CLI::Option* needed : {prefix, filter, from}) CommandTable::Needs(key, needed);
}

}  // namespace cli
