// params get / set / defaults.
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/context.h"
#include "cli/parameter_fields.h"

namespace cli {

namespace {

constexpr int kJsonIndent = 2;

void Print(Context& c, const ParameterBlock& block, bool asJson) {
  if (asJson)
    c.out() << json::Emit(ParametersJson(block, c.line.global.revealSecrets), kJsonIndent) << "\n";
  else
    c.out() << ParametersText(block, c.line.global.revealSecrets);
}

// Writes the block, reads it back, and names every field of `fields` that
// the reader did not take.
int WriteAndCheck(Context& c, std::string_view what, const ParameterBlock& sent,
                  const std::vector<const ParameterField*>& fields) {
  const auto written = c.session->WriteParameters(sent);
  if (!written.ok()) return c.Fail(what, written.failure);
  const auto back = c.session->ReadParameters();
  if (!back.ok()) return c.Fail(std::string(what) + ": read-back", back.failure);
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
  c.Note(std::string(what) + ": " + std::to_string(fields.size()) +
         " fields written and read back");
  return kExitOk;
}

Preparation Get(const CommandLine& line) {
  return Prepared{[asJson = line.Has("--json")](Context& c) {
    const auto block = c.session->ReadParameters();
    if (!block.ok()) return c.Fail("params get", block.failure);
    for (const auto& note : UnnamedValueNotes(block.value)) c.Note("params get: " + note);
    Print(c, block.value, asJson);
    return static_cast<int>(kExitOk);
  }};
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
  if (in.bad()) return "params set: cannot read '" + source + "'";
  if (got > kMaxParameterInput)
    return "params set: '" + source + "' holds more than " +
           std::to_string(kMaxParameterInput / 1024) + " KiB";
  text->resize(got);
  return std::nullopt;
}

std::optional<std::string> ReadAll(const std::string& source, const Environment& env,
                                   std::string* text) {
  if (source == "-") return ReadBounded(*env.in, "standard input", text);
  std::ifstream file(source, std::ios::binary);
  if (!file) return "params set: cannot read '" + source + "'";
  return ReadBounded(file, source, text);
}

Preparation Set(const CommandLine& line, const Environment& env) {
  ParameterPatch patch;
  const auto& args = line.arguments;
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
    if (!current.ok()) return c.Fail("params set", current.failure);
    return WriteAndCheck(c, "params set", patch.ApplyTo(current.value), patch.fields());
  }};
}

Preparation Defaults(const CommandLine& line) {
  const bool asJson = line.Has("--json");
  if (!line.Has("--save")) {
    // Shown without a reader: every field but the reader's own secrets.
    return Prepared{[asJson](Context& c) {
                      const ParameterBlock defaults = DefaultsOver({});
                      auto object = ParametersJson(defaults, false);
                      std::erase_if(object.members,
                                    [](const auto& m) { return m.first == "encryption"; });
                      if (asJson) {
                        c.out() << json::Emit(object, kJsonIndent) << "\n";
                      } else {
                        for (const auto& f : ParameterFields()) {
                          if (FieldIsSecret(f) || FieldName(f) == "encryption") continue;
                          c.out() << FieldName(f) << "=" << FieldText(f, defaults) << "\n";
                        }
                      }
                      return static_cast<int>(kExitOk);
                    },
                    false};
  }
  return Prepared{[asJson](Context& c) {
    const auto current = c.session->ReadParameters();
    if (!current.ok()) return c.Fail("params defaults", current.failure);
    const ParameterBlock defaults = DefaultsOver(current.value);
    std::vector<const ParameterField*> all;
    for (const auto& f : ParameterFields()) all.push_back(&f);
    const int rc = WriteAndCheck(c, "params defaults", defaults, all);
    if (rc == kExitOk && asJson) Print(c, defaults, true);
    return rc;
  }};
}

}  // namespace

Preparation PrepareParamsCommand(const CommandLine& line, const Environment& env) {
  if (line.command == "params get") return Get(line);
  if (line.command == "params set") return Set(line, env);
  return Defaults(line);
}

}  // namespace cli
