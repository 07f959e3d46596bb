// SPDX-License-Identifier: Apache-2.0
// The declarations' machinery, the global options, the help made from
// them, and the parse of uhfctl's command line.
#include <algorithm>

#include "cli/command_table.h"
#include "cli/hex.h"

namespace cli {

namespace {

// Options carrying this group name are the global ones: DeclareGlobals sets it and OptionsOf tells
// the two kinds apart by it, so a command's own option must not use it.
constexpr char kGlobalGroup[] = "Global options";
constexpr std::size_t kHelpColumn = 22;  // where an option's help starts

constexpr std::string_view kExitHelp =
    "\nExit status: 0 ok, 1 other failure (e.g. the output cannot be written),\n"
    "2 usage, 3 port cannot be opened, 4 no reply, 5 reader refused, 6 verify\n"
    "mismatch, 7 the broker cannot be used as set up (publishing), 8 several\n"
    "tags in the field (nothing written), 130 interrupted, 141 the reader of\n"
    "the output went away (as with '| head'; quietly, as for any program a\n"
    "closed pipe ends).\n";

// Pads but does not cut: text already at or past the width comes back as it is, with no gap after
// it.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// CLI11 gives a flag an expected maximum of 0 values, so this separates flags from options that
// need a value name in the help.
bool IsFlag(const CLI::Option& o) { return o.get_expected_max() == 0; }

// "  -p, --port NAME     COMn, ..." with the help's further lines under
// its first.
std::string OptionLines(const CLI::Option& o) {
  // Four spaces stand in for a missing "-p, " so that the long names line up. The option must have
  // a long name, which OptionsOf sees to.
  std::string names = o.get_snames().empty() ? "    " : "-" + o.get_snames()[0] + ", ";
  names += "--" + o.get_lnames()[0];
  if (!IsFlag(o)) names += " " + o.get_type_name();
  // "  -p, --port NAME" is 17 characters and is padded to 22. "      --reveal-secrets" is 22, so
  // 24 misses the first limit but passes the second (26), and its help starts two columns late.
  // From 25 characters on, the help moves to the next line.
  std::string text = "  " + names;
  // A name a little too long keeps its help beside it, a longer one above it.
  if (text.size() + 2 <= kHelpColumn)
    text = Padded(text, kHelpColumn);
  else if (text.size() + 2 <= kHelpColumn + 4)
    text += "  ";
  else
    text += "\n" + std::string(kHelpColumn, ' ');
  const std::string& help = o.get_description();
  // Each piece of the help gets its own line end, and the pieces after the first get the indent.
  // An empty help adds nothing, not even a line end, so an option needs a help text to end its
  // line.
  for (std::size_t start = 0; start < help.size();) {
    const auto end = help.find('\n', start);
    if (start > 0) text += std::string(kHelpColumn, ' ');
    text += help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text;
}

// The options declared on an app (the global ones or its own), in order.
std::vector<const CLI::Option*> OptionsOf(const CLI::App& app, bool global) {
  std::vector<const CLI::Option*> list;
  for (const CLI::Option* o : app.get_options()) {
    // Positional arguments have no long name. Skipping them here is also what lets OptionLines
    // take the first long name without a check.
    if (o->get_lnames().empty()) continue;  // the arguments
    if ((o->get_group() == kGlobalGroup) == global) list.push_back(o);
  }
  return list;
}

std::string GlobalHelp(const DeclaredLine& declared) {
  std::string text = "Global options (before or after the command):\n";
  // The root's copies are listed, so an option declared again on the commands appears once.
  for (const CLI::Option* o : declared.GlobalOptionList()) text += OptionLines(*o);
  return text;
}

// "params get", "params set" ... under "Usage: uhfctl params VERB".
std::string GroupHelp(const DeclaredLine& declared, const std::string& group) {
  std::string text = "Usage: uhfctl [OPTIONS] " + group + " VERB ...\n\nVerbs:\n";
  // The space after the group's name in the match keeps out a command whose name merely begins
  // with the same letters.
  for (const auto& e : declared.table.entries())
    if (e.info.name.rfind(group + " ", 0) == 0)
      text += "  " + Padded(e.info.synopsis, 44) + e.info.summary + "\n";
  return text + "\nSee 'uhfctl " + group + " VERB --help' for each.\n\n" + GlobalHelp(declared);
}

// A result with only the help text set: the paths that return it leave ParseCommandLine before a
// command's prepare is called.
ParsedLine HelpLine(std::string text) {
  ParsedLine parsed;
  parsed.help = std::move(text);
  return parsed;
}

// Levenshtein distance kept in a single row: after pass i, row[j] is the number of edits from the
// first i characters of a to the first j of b. Two swapped letters count as two edits, so "raed"
// to "read" is 2.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the next column's diagonal and has to be saved before it is overwritten.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// "; did you mean 'inventory'?" for a near miss, else nothing.
std::string Suggestion(std::string_view word, const std::vector<std::string>& known) {
  std::string best;
  // The limit is one past the largest distance accepted, since the comparison below is strict. A
  // 4-letter word allows max(2, 1) = 2 edits, a 12-letter one max(2, 4) = 4.
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const auto& k : known) {
    const std::size_t d = EditDistance(word, k);
    // On a tie the earlier name stays, so the order of the known names matters, while duplicates
    // among them do not.
    if (d < bestDistance) bestDistance = d, best = k;
  }
  return best.empty() ? "" : "; did you mean '" + best + "'?";
}

// The names carry their dashes because they are compared with the word as typed. Positional
// arguments have neither kind of name and add nothing.
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const auto& l : o->get_lnames()) names.push_back("--" + l);
    for (const auto& s : o->get_snames()) names.push_back("-" + s);
  }
  return names;
}

// The first word of every command and group, for "did you mean".
std::vector<std::string> TopNames(const std::deque<CommandTable::Entry>& entries) {
  // "help" is declared outside the table, so it is added by hand. A group shows up once for each
  // of its verbs, which Suggestion tolerates.
  std::vector<std::string> names{"help"};
  for (const auto& e : entries) names.push_back(e.info.name.substr(0, e.info.name.find(' ')));
  return names;
}

std::string LongName(const CLI::Option* o) { return "--" + o->get_lnames()[0]; }

// A check as CLI11 runs it: a refusal ends the parse with its sentence.
CLI::Validator Refusing(ValueCheck check, std::string prefix, std::string name) {
  // The refusal is thrown instead of returned: CLI11 would wrap a returned text in its own
  // wording, while OptionRefused reaches ParseCommandLine with the sentence intact. With prefix
  // "inventory: ", name "--rounds" and reason "must be ..." it reads "inventory: --rounds must be
  // ...".
  return CLI::Validator(
      [check = std::move(check), prefix = std::move(prefix),
       name = std::move(name)](std::string& value) -> std::string {
        // "--publish: the URL ..." when the reason is about a piece of the value.
        if (auto why = check(value))
          throw OptionRefused(prefix + name + (why->rfind(':', 0) == 0 ? "" : " ") + *why);
        // An empty string is CLI11's sign that the value is accepted.
        return {};
      },
      "");
}

// The global options, declared on the root and again on every command:
// CLI11's fallthrough would take an argument such as "tid" in
// "read tid 0 2" for a command.
void DeclareGlobals(CLI::App& app, DeclaredLine& d) {
  // The callbacks below hold a reference to the DeclaredLine, and the copies on the root and on
  // the commands write the same fields. The rest of the parse therefore need not know on which
  // side of the command an option stood.
  auto global = [](CLI::Option* o) { return o->group(kGlobalGroup); };
  global(app.add_option_function<std::string>(
             "-p,--port", [&d](const std::string& v) { d.port = v; },
             "COMn, a device path, sim, tcp://HOST:PORT or\n"
             "rfc2217://HOST:PORT (default: $UHFCTL_PORT, else COM1)"))
      ->type_name("NAME")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // An empty name is an error of its own and does not fall back to the default port.
            if (v.empty()) throw OptionRefused("--port needs a name");
            return {};
          },
          ""));
  // The bounds and their words as they have been: "--address: expected ...".
  auto number = [&](const char* names, const char* name, long long min, long long max,
                    const char* unit, std::function<void(long long)> set, const char* help,
                    const char* valueName) {
    // The dereference relies on the check attached below: CLI11 runs an option's checks before its
    // callback, so a value that does not parse has already been refused. Both must use the same
    // bounds.
    global(app.add_option_function<std::string>(
               names, [set, min, max](const std::string& v) { set(*ParseInteger(v, min, max)); },
               help))
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(
            [=](std::string& v) -> std::string {
              // "--timeout 0" gives "--timeout: expected 1 to 600000 ms, got '0'".
              if (!ParseInteger(v, min, max))
                throw OptionRefused(std::string(name) + ": expected " + std::to_string(min) +
                                    " to " + std::to_string(max) + unit + ", got '" + v + "'");
              return {};
            },
            ""));
  };
  // The upper bound 0xFFFF is what keeps the cast to 16 bits from losing anything; raising it
  // needs a wider field.
  number(
      "-a,--address", "--address", 0, 0xFFFF, "",
      [&d](long long n) { d.global.address = static_cast<std::uint16_t>(n); },
      "the reader's bus address (else it is identified first)", "N");
  number(
      "-t,--timeout", "--timeout", 1, 600000, " ms",
      [&d](long long n) { d.global.timeoutMs = static_cast<int>(n); },
      "how long to wait for each reply (default 2000)", "MS");
  // Without disable_flag_override CLI11 would accept "--trace=false" as a way to switch the flag
  // off.
  auto flag = [&](const char* names, bool& value, const char* help) {
    global(app.add_flag(names, value, help)->disable_flag_override());
  };
  flag("--trace", d.global.trace, "every frame on stderr");
  flag("--reveal-secrets", d.global.revealSecrets, "show the password in traces and parameters");
  flag("-q,--quiet", d.global.quiet, "no notes or summaries on stderr, errors only");
  // The help option of every app is remembered because d.help is only written once CLI11 runs the
  // callbacks. When the parse is refused before that, the options' counts still show that help was
  // asked for.
  d.helpOptions.push_back(
      global(app.add_flag("-h,--help", d.help, "this text, or the command's own with a command")
                 ->disable_flag_override()));
  flag("-V,--version", d.version, "the program's version");
}

}  // namespace

// A name with a space makes a verb inside a group: "params get" becomes the subcommand "get" of
// "params". A name without one hangs directly on the root.
CLI::App& CommandTable::Add(CommandInfo info, Prepare prepare) {
  CLI::App* parent = &root_;
  std::string leaf = info.name;
  if (const auto space = info.name.find(' '); space != std::string::npos) {
    const std::string group = info.name.substr(0, space);
    leaf = info.name.substr(space + 1);
    // The slot is null the first time a group is met. Later verbs of the group find it filled and
    // share the one subcommand.
    auto& g = groups_[group];
    if (!g) {
      g = root_.add_subcommand(group);
      // Called without a name, this removes CLI11's own help flag, which would clash with the
      // -h,--help that DeclareGlobals adds later.
      g->set_help_flag();
      g->require_subcommand(0, 1);  // one verb; after it, words are its arguments
    }
    parent = g;
  }
  CLI::App* app = parent->add_subcommand(leaf, info.summary);
  app->set_help_flag();
  // CLI11 keeps a reference to entry.arguments, so an entry must not move once added, and the
  // container has to keep its elements in place as it grows. The info is moved from here, so the
  // leaf name and summary are used before.
  Entry& entry = entries_.emplace_back(Entry{std::move(info), app, std::move(prepare), {}});
  // A command with a maximum of 0 gets no positional at all. A stray word is then left over by
  // CLI11 and reported by ParseCommandLine as too many arguments.
  if (entry.info.maxArguments != 0) app->add_option("ARGUMENTS", entry.arguments);
  return *app;
}

// Null for an unknown group. The lookup does not create an entry, unlike the one in Add.
CLI::App* CommandTable::Group(const std::string& name) const {
  const auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second;
}

const CommandTable::Entry* CommandTable::EntryOf(const CLI::App* app) const {
  for (const auto& e : entries_)
    if (e.app == app) return &e;
  return nullptr;
}

// Finds the owner by comparing pointers, since different commands may have options of the same
// name. The option must already be on its command; one that belongs to no table entry gives an
// empty prefix.
std::string CommandTable::Prefix(const CLI::Option* option) const {
  for (const auto& e : entries_)
    for (const CLI::Option* o : e.app->get_options())
      if (o == option) return e.info.name + ": ";
  return {};
}

// The flag is written through the reference during the parse, so the variable has to live at least
// that long. The same holds for Text and Word.
CLI::Option* CommandTable::Flag(CLI::App& app, const std::string& names, bool& value,
                                const std::string& help) {
  return app.add_flag(names, value, help)->disable_flag_override();
}

CLI::Option* CommandTable::NumberOption(CLI::App& app, const std::string& names,
                                        std::function<void(long long)> set, long long min,
                                        long long max, const std::string& valueName,
                                        const std::string& range, const std::string& help) {
  // As with the global numbers, the callback dereferences the parsed value unchecked and depends
  // on the Check added below with the same bounds.
  CLI::Option* o = app.add_option_function<std::string>(
      names, [set, min, max](const std::string& v) { set(*ParseInteger(v, min, max)); }, help);
  o->type_name(valueName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  Check(o, [min, max, range](const std::string& v) -> std::optional<std::string> {
    if (ParseInteger(v, min, max)) return std::nullopt;
    return "must be " + range + ", got '" + v + "'";
  });
  return o;
}

CLI::Option* CommandTable::Text(CLI::App& app, const std::string& names,
                                std::optional<std::string>& value, const std::string& valueName,
                                const std::string& help, ValueCheck check) {
  // The value stays empty unless the option is given, so a caller can tell an absent option from
  // one given an empty text.
  CLI::Option* o = app.add_option_function<std::string>(
      names, [&value](const std::string& v) { value = v; }, help);
  o->type_name(valueName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  if (check) Check(o, std::move(check));
  return o;
}

CLI::Option* CommandTable::Word(CLI::App& app, const std::string& names,
                                std::optional<std::string>& value, std::vector<std::string> words,
                                const std::string& valueName, const std::string& help) {
  CLI::Option* o =
      Text(app, names, value, valueName, help,
           [words](const std::string& v) -> std::optional<std::string> {
             if (std::find(words.begin(), words.end(), v) != words.end()) return std::nullopt;
             std::string list;
             // The last word is joined with " or ", the others with commas: three words read "a, b
             // or c", two read "a or b".
             for (std::size_t i = 0; i < words.size(); ++i)
               list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
             return "must be " + list + ", got '" + v + "'";
           });
  // The check above holds its own copy of the words, so the list can be moved into the table for
  // WordsOf.
  words_[o] = std::move(words);
  return o;
}

// The prefix and the long name are worked out now, not when the value is refused, so the option
// must already be declared on its command.
void CommandTable::Check(CLI::Option* option, ValueCheck check) {
  option->check(Refusing(std::move(check), Prefix(option), LongName(option)));
}

// Records words for WordsOf without restricting the value, unlike Word, which also refuses others.
// A second call for the same option replaces the list.
void CommandTable::Suggest(CLI::Option* option, std::vector<std::string> words) {
  words_[option] = std::move(words);
}

// To CLI11 this is the same as Needs. Remembering the mode only changes the sentence in
// BrokenRelation from "needs" to "goes with".
void CommandTable::GoesWith(CLI::Option* option, CLI::Option* mode) {
  option->needs(mode);
  modes_.insert(mode);
}

void CommandTable::Needs(CLI::Option* option, CLI::Option* other) { option->needs(other); }

// CLI11 records an exclusion on both options, so each pair is declared once: for three options
// 0-1, 0-2 and 1-2.
void CommandTable::OneOf(const std::vector<CLI::Option*>& options) {
  for (std::size_t i = 0; i < options.size(); ++i)
    for (std::size_t j = i + 1; j < options.size(); ++j) options[i]->excludes(options[j]);
}

// Works out afresh which relation the given options break, going through them in declared order
// and, for each, looking at exclusions before needs. Only the first one found is reported; an
// empty result makes ParseCommandLine fall back to CLI11's own text.
std::string CommandTable::BrokenRelation(const Entry& command) const {
  const std::string prefix = command.info.name + ": ";
  for (const CLI::Option* o : command.app->get_options()) {
    if (o->count() == 0) continue;
    for (const CLI::Option* other : o->get_excludes())
      if (other->count() != 0)
        return prefix + "choose one of " + LongName(o) + " and " + LongName(other);
    for (const CLI::Option* needed : o->get_needs()) {
      if (needed->count() != 0) continue;
      const bool mode = modes_.count(needed) != 0;
      return prefix + LongName(o) + (mode ? " goes with " : " needs ") + LongName(needed);
    }
  }
  return {};
}

const std::vector<std::string>* CommandTable::WordsOf(const CLI::Option* option) const {
  const auto it = words_.find(option);
  return it == words_.end() ? nullptr : &it->second;
}

// The order counts: CLI11's help flag goes first to free -h, then the commands are declared, and
// the globals come last because they are copied onto the subcommands that exist by then. The
// callbacks keep this object's address, so it must not be copied or moved afterwards.
DeclaredLine::DeclaredLine() {
  root.set_help_flag();
  // One command: after it, a word such as "tid" in "read tid 0 2" is an
  // argument, not a second command.
  root.require_subcommand(0, 1);
  DeclareTagCommands(table);
  DeclareParamsCommands(table);
  DeclareInventory(table);
  DeclareEncode(table);
  DeclareGs1Commands(table);
  // This subcommand has no table entry, so the search for the chosen command does not find it and
  // ParseCommandLine asks it directly.
  helpCommand = root.add_subcommand("help");
  helpCommand->set_help_flag();
  helpCommand->add_option("TOPIC", helpTopic);
  DeclareGlobals(root, *this);
  // An empty filter makes CLI11 return all subcommands; the call without arguments would return
  // only the parsed ones, none at this point. The inner loop reaches the verbs of the groups.
  for (CLI::App* app : root.get_subcommands({})) {
    DeclareGlobals(*app, *this);
    for (CLI::App* verb : app->get_subcommands({})) DeclareGlobals(*verb, *this);
  }
}

std::vector<const CLI::Option*> DeclaredLine::GlobalOptionList() const {
  return OptionsOf(root, true);
}

std::string GeneralHelp(const DeclaredLine& declared) {
  std::string text = "Usage: uhfctl [OPTIONS] COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& e : declared.table.entries())
    text += "  " + Padded(e.info.name, 18) + e.info.summary + "\n";
  return text + "\n" + GlobalHelp(declared) + std::string(kExitHelp);
}

// The period after the summary is added here, so a summary is written without one.
std::string CommandHelp(const DeclaredLine& declared, const CommandTable::Entry& c) {
  std::string text = "Usage: uhfctl [OPTIONS] " + c.info.synopsis + "\n" + c.info.summary + ".\n\n";
  const auto own = OptionsOf(*c.app, false);
  if (!own.empty()) {
    text += "Options:\n";
    for (const CLI::Option* o : own) text += OptionLines(*o);
    text += "\n";
  }
  if (!c.info.details.empty()) text += c.info.details + "\n";
  return text + GlobalHelp(declared);
}

std::variant<ParsedLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                       const Environment& env) {
  // Built anew for each call, so nothing carries over from one command line to the next. It is
  // gone on return, so what prepare hands back must not refer into it.
  DeclaredLine d;
  CLI::App& root = d.root;
  auto& entries = d.table.entries();
  // The command the line named, and the group it named without a verb.
  auto chosen = [&]() -> CommandTable::Entry* {
    for (auto& e : entries)
      if (e.app->parsed()) return &e;
    return nullptr;
  };
  // The group is also returned when one of its verbs was named, so callers look at chosen() first.
  auto chosenGroup = [&]() -> std::string {
    for (const auto& e : entries) {
      const auto space = e.info.name.find(' ');
      if (space == std::string::npos) continue;
      const std::string group = e.info.name.substr(0, space);
      if (d.table.Group(group)->parsed()) return group;
    }
    return {};
  };
  // Help for what the line named so far.
  auto helpFor = [&](const std::string& topic) {
    // Tries the exact command, then the group, then the group of the first word, then the general
    // help: "params nonsense" ends at the help for "params", an unknown word at the general one.
    for (const auto& e : entries)
      if (e.info.name == topic) return HelpLine(CommandHelp(d, e));
    if (d.table.Group(topic)) return HelpLine(GroupHelp(d, topic));
    if (!topic.empty() && d.table.Group(topic.substr(0, topic.find(' '))))
      return HelpLine(GroupHelp(d, topic.substr(0, topic.find(' '))));
    return HelpLine(GeneralHelp(d));
  };

  // CLI11's parse of a vector takes the words from the back, so it expects them in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  std::string refused;
  try {
    root.parse(reversed);
  } catch (const OptionRefused& e) {
    refused = e.what();
  } catch (const CLI::RequiresError& e) {
    // CLI11 says "--a requires --b"; the declarations say it in our words.
    const CommandTable::Entry* command = chosen();
    refused = command ? d.table.BrokenRelation(*command) : std::string();
    if (refused.empty()) refused = e.what();
  } catch (const CLI::ExcludesError& e) {
    const CommandTable::Entry* command = chosen();
    refused = command ? d.table.BrokenRelation(*command) : std::string();
    if (refused.empty()) refused = e.what();
  } catch (const CLI::ParseError& e) {
    // ParseError is the base of the two CLI11 errors above and has to be caught after them, or
    // their own wording would be lost.
    refused = e.what();
  }
  if (!refused.empty()) {
    CommandTable::Entry* command = chosen();
    // Asked for help: a value refused before the flag was taken does not matter.
    const bool help = std::any_of(d.helpOptions.begin(), d.helpOptions.end(),
                                  [](const CLI::Option* o) { return o->count() != 0; });
    if (help) return helpFor(command ? command->info.name : chosenGroup());
    // A word the line should not have comes first: the rest may follow from it.
    const auto extras = root.remaining(true);
    // With no leftover word, the refusal itself is the answer.
    if (extras.empty()) return refused;
    const std::string word = extras.front();
    // A lone "-" counts as an ordinary word, not as an option.
    if (word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));
      std::vector<std::string> known = OptionNames(root);
      if (command) {
        // The root does not know a command's own options, so in "--rounds 5 inventory" the first
        // word is left over although inventory has it. The advice is then to move it, not that it
        // is unknown.
        const auto own = OptionNames(*command->app);
        // The command's own option, given before the command's name.
        if (std::find(own.begin(), own.end(), name) != own.end())
          return "'" + name + "' is an option of " + command->info.name + ": put it after `" +
                 command->info.name + "`";
        known.insert(known.end(), own.begin(), own.end());
        return "unknown option '" + name + "' for " + command->info.name + Suggestion(name, known);
      }
      return "unknown option '" + name + "'" + Suggestion(name, known);
    }
    // An ordinary word left over after a command means that the command had no place for it.
    if (command) return "too many arguments: uhfctl " + command->info.synopsis;
    if (const std::string group = chosenGroup(); !group.empty()) {
      std::vector<std::string> verbs;
      for (const auto& c : entries)
        if (c.info.name.rfind(group + " ", 0) == 0)
          verbs.push_back(c.info.name.substr(group.size() + 1));
      return "unknown " + group + " command '" + word + "' (get, set or defaults)" +
             Suggestion(word, verbs);
    }
    return "unknown command '" + word + "' (see uhfctl --help)" +
           Suggestion(word, TopNames(entries));
  }

  CommandTable::Entry* command = chosen();
  const std::string group = chosenGroup();
  // Help is looked at before the version and before a missing command or wrong argument count, so
  // "inventory --help" works without the rest of the line being complete.
  if (d.help || d.helpCommand->parsed()) {
    std::string topic = command ? command->info.name : group;
    if (topic.empty() && !d.helpTopic.empty()) {
      // Two words are enough for a verb's full name: "help params get" looks up "params get".
      // Further words are ignored.
      topic = d.helpTopic[0];
      if (d.helpTopic.size() > 1) topic += " " + d.helpTopic[1];
    }
    return helpFor(topic);
  }
  if (d.version) {
    ParsedLine parsed;
    parsed.version = true;
    return parsed;
  }

  GlobalOptions g = d.global;
  // The option wins over the environment's default, and COM1 is used when both are missing.
  g.port = d.port ? *d.port : env.defaultPort.empty() ? "COM1" : env.defaultPort;
  // Groups accept zero verbs in CLI11 so that a bare group gets this far, for its help or for this
  // message.
  if (!group.empty() && !command) return group + " needs get, set or defaults";
  if (!command) return std::string("no command given (see uhfctl --help)");

  const CommandInfo& info = command->info;
  const int n = static_cast<int>(command->arguments.size());
  // The positional takes as many words as it is given, so the count is checked here. A negative
  // maximum means no upper limit.
  if (n < info.minArguments || (info.maxArguments >= 0 && n > info.maxArguments)) {
    return std::string(n < info.minArguments ? "missing arguments" : "too many arguments") +
           ": uhfctl " + info.synopsis;
  }
  CommandLine line{g, info.name, command->arguments};
  // Runs last, once the options and the argument count have been accepted. It can still refuse the
  // line with a sentence of its own.
  auto prepared = command->prepare(line, env);
  if (auto* error = std::get_if<std::string>(&prepared)) return *error;
  // The empty help and the false version mark a line that is to be run.
  return ParsedLine{std::move(line), {}, false, std::get<Prepared>(std::move(prepared))};
}

}  // namespace cli
