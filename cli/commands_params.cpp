// SPDX-License-Identifier: Apache-2.0
// params get / set / defaults.
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "cli/command_table.h"
#include "cli/failure_text.h"
#include "cli/parameter_text.h"

namespace cli {

namespace {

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
  const auto written = c.session->WriteParameters(sent);
  if (!written.ok()) return c.Fail(what, written);
  const auto back = c.session->ReadParameters();
  if (!back.ok()) return c.Fail(std::string(what) + ": read-back", back);
  std::string missed;
  for (const auto* f : fields) {
    if (FieldEqual(*f, sent, back.value)) continue;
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
    return static_cast<int>(kExitOk);
  }};
}

// The system's words for an error number ("No such file or directory").
std::string SystemReason(int error) {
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
  text->resize(kMaxParameterInput + 1);
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (in.bad()) return "params set: cannot read '" + source + "': " + SystemReason(errno);
  if (got > kMaxParameterInput)
    return "params set: '" + source + "' holds more than " +
           std::to_string(kMaxParameterInput / 1024) + " KiB";
  text->resize(got);
  return std::nullopt;
}

std::optional<std::string> ReadAll(const std::string& source, const Environment& env,
                                   std::string* text) {
  if (source == "-") return ReadBounded(*env.in, "standard input", text);
  errno = 0;
  std::ifstream file(source, std::ios::binary);
  if (!file) return "params set: cannot read '" + source + "': " + SystemReason(errno);
  return ReadBounded(file, source, text);
}

Preparation Set(const std::vector<std::string>& args, const Environment& env) {
  ParameterPatch patch;
  if (args.size() == 1 && args[0].find('=') == std::string::npos) {
    std::string text;
    if (auto error = ReadAll(args[0], env, &text)) return *error;
    json::ParseError parseError;
    const auto document = json::Parse(text, &parseError);
    if (!document) return "params set: " + args[0] + ": " + parseError.message;
    if (auto error = patch.SetFromObject(*document)) return "params set: " + *error;
  } else {
    for (const auto& a : args) {
      const auto eq = a.find('=');
      if (eq == std::string::npos) return "params set: expected KEY=VALUE, got '" + a + "'";
      if (auto error = patch.SetText(a.substr(0, eq), a.substr(eq + 1)))
        return "params set: " + *error;
    }
  }
  if (patch.empty()) return std::string("params set: no fields given");
  return Prepared{[patch](Context& c) {
                    const auto current = c.session->ReadParameters();
                    if (!current.ok()) return c.Fail("params set", current);
                    return WriteAndCheck(c, "params set", patch.ApplyTo(current.value),
                                         patch.fields());
                  },
                  true, false, false};
}

Preparation Defaults(bool save, bool asJson) {
  if (!save) {
    // Shown without a reader: every field but the reader's own.
    return Prepared{[asJson](Context& c) {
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
                    false};
  }
  return Prepared{[asJson](Context& c) {
                    const auto current = c.session->ReadParameters();
                    if (!current.ok()) return c.Fail("params defaults", current);
                    const reader::ParameterBlock defaults = reader::FactoryBlockOver(current.value);
                    std::vector<const ParameterField*> all;
                    for (const ParameterField& f : ParameterFields()) all.push_back(&f);
                    const int rc = WriteAndCheck(c, "params defaults", defaults, all);
                    if (rc == kExitOk && asJson) Print(c, defaults, true);
                    return rc;
                  },
                  true, false, asJson};
}

// "Fields: power, ..., password.", wrapped as the rest of the help is.
std::string FieldList() {
  constexpr std::size_t kWidth = 72;
  std::string text, line = "Fields:";
  const auto& fields = ParameterFields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string word =
        std::string(FieldName(fields[i])) + (i + 1 < fields.size() ? "," : ".");
    if (line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = word;
    } else {
      line += " " + word;
    }
  }
  return text + line + "\n";
}

}  // namespace

void DeclareParamsCommands(CommandTable& t) {
  auto getJson = std::make_shared<bool>(false);
  auto& get = t.Add({"params get", "params get [--json]", "show the parameter block",
                     "Output: one NAME=VALUE line per field (the syntax 'params set' takes),\n"
                     "or one JSON object with --json. The password only with --reveal-secrets.\n"},
                    [getJson](const auto&, const auto&) { return Get(*getJson); });
  CommandTable::Flag(get, "--json", *getJson);

  t.Add({"params set", "params set KEY=VALUE... | params set FILE | params set -",
         "change parameter fields, then read them back",
         "Fields not named keep the reader's values. FILE (or - for stdin) holds a\n"
         "JSON object of the same names as 'params get --json' prints, at most\n"
         "64 KiB. Fields the reader did not take are reported and the exit status\n"
         "is 6. antennas=none switches every antenna off; a channel byte past\n"
         "960 MHz, as 'params get' shows it, is byte:N.\n" +
             FieldList(),
         1, -1},
        [](const CommandLine& line, const Environment& env) { return Set(line.arguments, env); });

  auto save = std::make_shared<bool>(false);
  auto defaultsJson = std::make_shared<bool>(false);
  auto& defaults = t.Add(
      {"params defaults", "params defaults [--save] [--json]",
       "show the factory defaults, or write them to the reader",
       "The encryption switch and password are not part of the defaults: --save\n"
       "keeps the reader's own, and reads every field back.\n"},
      [save, defaultsJson](const auto&, const auto&) { return Defaults(*save, *defaultsJson); });
  CommandTable::Flag(defaults, "--save", *save);
  CommandTable::Flag(defaults, "--json", *defaultsJson);
}

}  // namespace cli
