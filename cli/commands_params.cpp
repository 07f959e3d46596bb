// SPDX-License-Identifier: Apache-2.0
// params get / set / defaults / check.
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/parameter_text.h"
#include "cli/region_options.h"

namespace cli {

namespace {

// Shows, changes and checks the reader's block of parameters. Each command is prepared first,
// where arguments and files are parsed and a mistake comes back as text, and its action runs
// later. Both writing commands read the reader's block, lay their fields over it, let GuardRegion
// refuse the result, write it and compare what the reader then reports. That order matters,
// because the block is written whole: without the first read the fields nobody named would be
// overwritten. Check and the plain form of defaults can work without a reader, on the factory
// block.
constexpr int kJsonIndent = 2;

void Print(Context& c, const reader::ParameterBlock& block, bool asJson) {
  if (asJson)
    c.out() << json::Emit(ParametersJson(block, c.line.global.revealSecrets), kJsonIndent) << "\n";
  else
    c.out() << ParametersText(block, c.line.global.revealSecrets);
}

// Writes the block, reads it back, and names every field of `fields` that
// the reader did not take.
int WriteAndCheck(Context& c, std::string_view what, const reader::ParameterBlock& sent,
                  const std::vector<const ParameterField*>& fields) {
  // A good status for the write is not taken as proof; the block is read again, and the comparison
  // below decides the result.
  const auto written = c.session->WriteParameters(sent);
  if (!written.ok()) return c.Fail(what, written);
  const auto back = c.session->ReadParameters();
  if (!back.ok()) return c.Fail(std::string(what) + ": read-back", back);
  std::string missed;
  for (const auto* f : fields) {
    // Compares just the fields the caller asked for; a difference in another one does not fail the
    // command.
    if (FieldEqual(*f, sent, back.value)) continue;
    // A secret that was not taken is reported by name alone, so its value does not reach the error
    // text; others read like 'power (sent 30, reader has 26)'.
    const bool secret = FieldIsSecret(*f) && !c.line.global.revealSecrets;
    missed += (missed.empty() ? "" : ", ") + std::string(FieldName(*f)) +
              (secret ? ""
                      : " (sent " + FieldText(*f, sent) + ", reader has " +
                            FieldText(*f, back.value) + ")");
  }
  if (!missed.empty()) return c.Error(what, "the reader did not take: " + missed, kExitMismatch);
  c.Note(std::string(what) + ": " + Counted(static_cast<long long>(fields.size()), "field") +
         " written and read back");
  return kExitOk;
}

Preparation Get(bool asJson) {
  return Prepared{[asJson](Context& c) {
    const auto block = c.session->ReadParameters();
    if (!block.ok()) return c.Fail("params get", block);
    for (const auto& note : UnnamedValueNotes(block.value)) c.Note("params get: " + note);
    Print(c, block.value, asJson);
    // The returns of a lambda must agree on one type, so the exit code is cast to the int that
    // Fail gives.
    return static_cast<int>(kExitOk);
  }};
}

// The system's words for an error number ("No such file or directory").
std::string SystemReason(int error) {
  // Streams need not set errno when they fail, and 0 would otherwise read as success in the
  // message.
  if (error == 0) return "unknown error";
  return std::error_code(error, std::generic_category()).message();
}

// A parameter file is a few hundred bytes; anything near this is a mistake
// (or /dev/zero), and is refused before it can fill the memory.
constexpr std::size_t kMaxParameterInput = 64 * 1024;

// Reads at most kMaxParameterInput bytes, one more to tell that there are
// more; works the same for files, FIFOs, devices and standard input.
std::optional<std::string> ReadBounded(std::istream& in, const std::string& source,
                                       std::string* text) {
  // One byte over the limit: an input of 65536 bytes is accepted, and one of 65537 or more fills
  // the buffer and is refused without being read to its end.
  text->resize(kMaxParameterInput + 1);
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  // A short read sets the fail and end flags as a matter of course, so bad() alone is asked; it
  // marks a real read error.
  if (in.bad()) return "params set: cannot read '" + source + "': " + SystemReason(errno);
  if (got > kMaxParameterInput)
    return "params set: '" + source + "' holds more than " +
           std::to_string(kMaxParameterInput / 1024) + " KiB";
  // Cuts off the zero bytes that resize put in, which the JSON parser would otherwise be given;
  // empty input leaves an empty text.
  text->resize(got);
  return std::nullopt;
}

std::optional<std::string> ReadAll(const std::string& source, const Environment& env,
                                   std::string* text) {
  if (source == "-") return ReadBounded(*env.in, "standard input", text);
  // Cleared so that a number left by an earlier call is not reported as the reason this file did
  // not open.
  errno = 0;
  std::ifstream file(source, std::ios::binary);
  if (!file) return "params set: cannot read '" + source + "': " + SystemReason(errno);
  return ReadBounded(file, source, text);
}

// The fields of a JSON file (or standard input), as params get --json
// prints them.
std::optional<std::string> ReadPatchFile(std::string_view what, const std::string& source,
                                         const Environment& env, ParameterPatch* patch) {
  std::string text;
  if (auto error = ReadAll(source, env, &text)) return *error;
  json::ParseError parseError;
  const auto document = json::Parse(text, &parseError);
  if (!document) return std::string(what) + ": " + source + ": " + parseError.message;
  if (auto error = patch->SetFromObject(*document)) return std::string(what) + ": " + *error;
  return std::nullopt;
}

Preparation Set(const std::vector<std::string>& args, const Environment& env,
                const RegionOptions& region) {
  ParameterPatch patch;
  // One argument without '=' names a file or '-'; in a longer list it is an error, so a file
  // cannot be mixed with KEY=VALUE pairs.
  if (args.size() == 1 && args[0].find('=') == std::string::npos) {
    if (auto error = ReadPatchFile("params set", args[0], env, &patch)) return *error;
  } else {
    for (const auto& a : args) {
      // The first '=' divides the pair, so a value may hold more of them: password=a=b gives the
      // key password and the value a=b.
      const auto eq = a.find('=');
      if (eq == std::string::npos) return "params set: expected KEY=VALUE, got '" + a + "'";
      if (auto error = patch.SetText(a.substr(0, eq), a.substr(eq + 1)))
        return "params set: " + *error;
    }
  }
  // An empty patch would write the reader's own block back unchanged, so it is refused before any
  // exchange.
  if (patch.empty()) return std::string("params set: no fields given");
  return Prepared{.action =
                      [patch, region](Context& c) {
                        const auto current = c.session->ReadParameters();
                        if (!current.ok()) return c.Fail("params set", current);
                        const reader::ParameterBlock block = patch.ApplyTo(current.value);
                        // Judges the finished block, not the patch, since a field left alone can
                        // lie outside the region too; any other status than kExitOk ends the
                        // command with nothing written.
                        if (const int rc = GuardRegion(c, "params set", region, block);
                            rc != kExitOk)
                          return rc;
                        return WriteAndCheck(c, "params set", block, patch.fields());
                      },
                  .printsData = false};
}

Preparation Defaults(bool save, bool asJson, const RegionOptions& region) {
  if (!save) {
    // Shown without a reader: every field but the reader's own.
    return Prepared{.action =
                        [asJson](Context& c) {
                          const reader::ParameterBlock defaults = reader::FactoryBlock();
                          auto object = json::Value::object();
                          for (const ParameterField& f : ParameterFields()) {
                            if (f.readersOwn) continue;
                            if (asJson)
                              object[std::string(FieldName(f))] = FieldJson(f, defaults);
                            else
                              c.out() << FieldName(f) << "=" << FieldText(f, defaults) << "\n";
                          }
                          if (asJson) c.out() << json::Emit(object, kJsonIndent) << "\n";
                          return static_cast<int>(kExitOk);
                        },
                    .needsReader = false};
  }
  return Prepared{
      .action =
          [asJson, region](Context& c) {
            const auto current = c.session->ReadParameters();
            if (!current.ok()) return c.Fail("params defaults", current);
            // Built over the block just read, which supplies the values the defaults leave to the
            // reader, such as the encryption switch and password.
            const reader::ParameterBlock defaults = reader::FactoryBlockOver(current.value);
            if (const int rc = GuardRegion(c, "params defaults", region, defaults); rc != kExitOk)
              return rc;
            std::vector<const ParameterField*> all;
            // Pointers are kept past the loop, so ParameterFields() has to hand out a lasting list
            // and not a temporary. The reader's own fields are in it too, and are compared with
            // the values they had.
            for (const ParameterField& f : ParameterFields()) all.push_back(&f);
            const int rc = WriteAndCheck(c, "params defaults", defaults, all);
            // Printing the block that was sent is enough, as WriteAndCheck has just found every
            // field equal in the reader; after a failure no JSON is printed.
            if (rc == kExitOk && asJson) Print(c, defaults, true);
            return rc;
          },
      .printsData = asJson};
}

// The block against the region: each value outside on stdout, status 1;
// from FILE (laid over the factory defaults) without a reader, else the
// reader's own.
Preparation Check(const std::vector<std::string>& args, const Environment& env,
                  const RegionOptions& options) {
  if (!options.Region()) return std::string("params check: --region is needed");
  // Shared by both sources of a block. It holds its own copy of the options, because the actions
  // run after this function has returned.
  const auto audit = [options](Context& c, const reader::ParameterBlock& block) {
    const reader::Region& region = *options.Region();
    const auto outside = reader::OutsideRegion(block, region, options.Installation());
    for (const std::string& line : outside) c.out() << line << "\n";
    // Flushed before the verdict, so that output that could not be written ends with a failure and
    // not with 0.
    if (!c.Flush()) return static_cast<int>(kExitFailed);
    if (!outside.empty()) return static_cast<int>(kExitFailed);
    c.Note("params check: every channel and the power are inside " + std::string(region.title));
    return static_cast<int>(kExitOk);
  };
  if (args.empty()) {
    return Prepared{[audit](Context& c) {
      const auto block = c.session->ReadParameters();
      if (!block.ok()) return c.Fail("params check", block);
      return audit(c, block.value);
    }};
  }
  // The file is read and parsed before the action exists, so a bad file is refused without a
  // reader.
  ParameterPatch patch;
  if (auto error = ReadPatchFile("params check", args[0], env, &patch)) return *error;
  return Prepared{
      .action = [audit,
                 patch](Context& c) { return audit(c, patch.ApplyTo(reader::FactoryBlock())); },
      .needsReader = false};
}

// "Fields: power, ..., password.", wrapped as the rest of the help is.
std::string FieldList() {
  constexpr std::size_t kWidth = 72;
  std::string text, line = "Fields:";
  const auto& fields = ParameterFields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string word =
        std::string(FieldName(fields[i])) + (i + 1 < fields.size() ? "," : ".");
    // Counts the joining space: a line of 65 characters and 'power,' make 65 + 1 + 6 = 72 and
    // still fit, while 66 make 73 and start a new line.
    if (line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = word;
    } else {
      line += " " + word;
    }
  }
  return text + line + "\n";
}

// "power=", ...: what params set completes its arguments with.
std::vector<std::string> FieldWords() {
  std::vector<std::string> words;
  for (const ParameterField& f : ParameterFields())
    words.push_back(std::string(FieldName(f)) + "=");
  return words;
}

}  // namespace

void DeclareParamsCommands(CommandTable& t) {
  // Held by shared pointers here and below: the parser stores the options after this function has
  // returned, and the handlers read them when a command is prepared.
  auto getJson = std::make_shared<bool>(false);
  auto& get = t.Add({"params get", "params get [--json]", "show the parameter block",
                     "Output: one NAME=VALUE line per field (the syntax 'params set' takes),\n"
                     "or one JSON object with --json. The password only with --reveal-secrets.\n"},
                    [getJson](const auto&, const auto&) { return Get(*getJson); });
  t.Flag(get, "--json", *getJson, "one JSON object of the same names");

  auto setRegion = std::make_shared<RegionOptions>();
  auto& set = t.Add({"params set",
                     "params set KEY=VALUE... | params set FILE | params set -",
                     "change parameter fields, then read them back",
                     "Fields not named keep the reader's values. FILE (or - for stdin) holds a\n"
                     "JSON object of the same names as 'params get --json' prints, at most\n"
                     "64 KiB. Fields the reader did not take are reported and the exit status\n"
                     "is 6. antennas=none switches every antenna off; a channel byte past\n"
                     "960 MHz, as 'params get' shows it, is byte:N.\n" +
                         FieldList(),
                     1,
                     -1,
                     {FieldWords()}},
                    [setRegion](const CommandLine& line, const Environment& env) {
                      return Set(line.arguments, env, *setRegion);
                    });
  DeclareRegionOptions(t, set, *setRegion, true);

  auto save = std::make_shared<bool>(false);
  auto defaultsRegion = std::make_shared<RegionOptions>();
  auto defaultsJson = std::make_shared<bool>(false);
  auto& defaults =
      t.Add({"params defaults", "params defaults [--save] [--json]",
             "show the factory defaults, or write them to the reader",
             "The encryption switch and password are not part of the defaults: --save\n"
             "keeps the reader's own.\n"},
            [save, defaultsJson, defaultsRegion](const auto&, const auto&) {
              return Defaults(*save, *defaultsJson, *defaultsRegion);
            });
  t.Flag(defaults, "--save", *save, "write them to the reader and read every field back");
  t.Flag(defaults, "--json", *defaultsJson, "one JSON object");
  DeclareRegionOptions(t, defaults, *defaultsRegion, true);

  auto checkRegion = std::make_shared<RegionOptions>();
  auto& check = t.Add({"params check", "params check --region REGION [FILE | -]",
                       "check a parameter block against a region's rules",
                       "Checks every channel the block uses and the radiated power (the power\n"
                       "setting read as dBm at the reader's port; EIRP = power + gain - loss,\n"
                       "ERP = EIRP - 2.15 dB). FILE holds fields as 'params get --json' prints\n"
                       "them (the others: the factory defaults); without FILE the reader's own\n"
                       "block. Each value outside the region is one line on stdout, and the\n"
                       "exit status is 1; 0 when all is inside.\n",
                       0, 1},
                      [checkRegion](const CommandLine& line, const Environment& env) {
                        // Check asks for --region itself, and takes an empty argument list as a
                        // request to read the reader's block.
                        return Check(line.arguments, env, *checkRegion);
                      });
  DeclareRegionOptions(t, check, *checkRegion, false);
}

}  // namespace cli
