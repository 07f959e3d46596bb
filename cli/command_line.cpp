// SPDX-License-Identifier: Apache-2.0
// The global options, help, and the parse of uhfctl's command line.
#include <algorithm>

#include "cli/command_table.h"
#include "cli/hex.h"

namespace cli {

namespace {

constexpr std::string_view kGlobalHelp =
    "Global options (before or after the command):\n"
    "  -p, --port NAME     COMn, a device path, sim, tcp://HOST:PORT or\n"
    "                      rfc2217://HOST:PORT (default: $UHFCTL_PORT, else COM1)\n"
    "  -a, --address N     the reader's bus address (else it is identified first)\n"
    "  -t, --timeout MS    how long to wait for each reply (default 2000)\n"
    "      --trace         every frame on stderr\n"
    "      --reveal-secrets  show the password in traces and parameters\n"
    "  -q, --quiet         no notes or summaries on stderr, errors only\n"
    "  -h, --help          this text, or the command's own with a command\n"
    "  -V, --version       the program's version\n";

constexpr std::string_view kExitHelp =
    "\nExit status: 0 ok, 1 other failure (e.g. the output cannot be written),\n"
    "2 usage, 3 port cannot be opened, 4 no reply, 5 reader refused, 6 verify\n"
    "mismatch, 7 the broker cannot be used as set up (publishing), 8 several\n"
    "tags in the field (nothing written), 130 interrupted, 141 the reader of\n"
    "the output went away (as with '| head'; quietly, as for any program a\n"
    "closed pipe ends).\n";

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string CommandHelp(const CommandInfo& c) {
  return "Usage: uhfctl [OPTIONS] " + c.synopsis + "\n" + c.summary + ".\n\n" + c.details +
         (c.details.empty() ? "" : "\n") + std::string(kGlobalHelp);
}

std::string GeneralHelp(const std::deque<CommandTable::Entry>& entries) {
  std::string text = "Usage: uhfctl [OPTIONS] COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& e : entries) text += "  " + Padded(e.info.name, 18) + e.info.summary + "\n";
  return text + "\n" + std::string(kGlobalHelp) + std::string(kExitHelp);
}

// "params get", "params set" ... under "Usage: uhfctl params VERB".
std::string GroupHelp(const std::deque<CommandTable::Entry>& entries, const std::string& group) {
  std::string text = "Usage: uhfctl [OPTIONS] " + group + " VERB ...\n\nVerbs:\n";
  for (const auto& e : entries)
    if (e.info.name.rfind(group + " ", 0) == 0)
      text += "  " + Padded(e.info.synopsis, 44) + e.info.summary + "\n";
  return text + "\nSee 'uhfctl " + group + " VERB --help' for each.\n\n" + std::string(kGlobalHelp);
}

ParsedLine HelpLine(std::string text) {
  ParsedLine parsed;
  parsed.help = std::move(text);
  return parsed;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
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
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const auto& k : known) {
    const std::size_t d = EditDistance(word, k);
    if (d < bestDistance) bestDistance = d, best = k;
  }
  return best.empty() ? "" : "; did you mean '" + best + "'?";
}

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
  std::vector<std::string> names{"help"};
  for (const auto& e : entries) names.push_back(e.info.name.substr(0, e.info.name.find(' ')));
  return names;
}

}  // namespace

CLI::App& CommandTable::Add(CommandInfo info, Prepare prepare) {
  CLI::App* parent = &root_;
  std::string leaf = info.name;
  if (const auto space = info.name.find(' '); space != std::string::npos) {
    const std::string group = info.name.substr(0, space);
    leaf = info.name.substr(space + 1);
    auto& g = groups_[group];
    if (!g) {
      g = root_.add_subcommand(group);
      g->set_help_flag();
      g->require_subcommand(0, 1);  // one verb; after it, words are its arguments
    }
    parent = g;
  }
  CLI::App* app = parent->add_subcommand(leaf, info.summary);
  app->set_help_flag();
  Entry& entry = entries_.emplace_back(Entry{std::move(info), app, std::move(prepare), {}});
  if (entry.info.maxArguments != 0) app->add_option("ARGUMENTS", entry.arguments);
  return *app;
}

CLI::App* CommandTable::Group(const std::string& name) const {
  const auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second;
}

CLI::Option* CommandTable::Flag(CLI::App& app, const std::string& name, bool& value,
                                const std::string& description) {
  return app.add_flag(name, value, description)->disable_flag_override();
}

CLI::Option* CommandTable::Value(CLI::App& app, const std::string& name, std::string& value,
                                 const std::string& description) {
  return app.add_option(name, value, description);
}

std::variant<ParsedLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                       const Environment& env) {
  CLI::App root("", "uhfctl");
  root.set_help_flag();
  // One command: after it, a word such as "tid" in "read tid 0 2" is an
  // argument, not a second command.
  root.require_subcommand(0, 1);
  CommandTable table(root);
  DeclareTagCommands(table);
  DeclareParamsCommands(table);
  DeclareInventory(table);
  DeclareEncode(table);
  DeclareGs1Commands(table);

  // The global options, on every command too (after it), rather than
  // CLI11's fallthrough: that would take an argument such as "tid" in
  // "read tid 0 2" for a command.
  std::string port, address, timeout;
  bool portGiven = false, addressGiven = false, timeoutGiven = false;
  bool help = false, version = false;
  GlobalOptions g;
  auto addGlobals = [&](CLI::App& app) {
    CommandTable::Value(app, "-p,--port", port)->each([&](const std::string&) {
      portGiven = true;
    });
    CommandTable::Value(app, "-a,--address", address)->each([&](const std::string&) {
      addressGiven = true;
    });
    CommandTable::Value(app, "-t,--timeout", timeout)->each([&](const std::string&) {
      timeoutGiven = true;
    });
    CommandTable::Flag(app, "--trace", g.trace);
    CommandTable::Flag(app, "--reveal-secrets", g.revealSecrets);
    CommandTable::Flag(app, "-q,--quiet", g.quiet);
    CommandTable::Flag(app, "-h,--help", help);
    CommandTable::Flag(app, "-V,--version", version);
  };
  std::vector<std::string> helpTopic;
  CLI::App* helpCommand = root.add_subcommand("help");
  helpCommand->set_help_flag();
  helpCommand->add_option("TOPIC", helpTopic);
  for (CLI::App* app : root.get_subcommands({})) {
    addGlobals(*app);
    for (CLI::App* verb : app->get_subcommands({})) addGlobals(*verb);
  }
  addGlobals(root);

  auto& entries = table.entries();
  // The command the line named, and the group it named without a verb.
  auto chosen = [&]() -> CommandTable::Entry* {
    for (auto& e : entries)
      if (e.app->parsed()) return &e;
    return nullptr;
  };
  auto chosenGroup = [&]() -> std::string {
    for (const auto& e : entries) {
      const auto space = e.info.name.find(' ');
      if (space == std::string::npos) continue;
      const std::string group = e.info.name.substr(0, space);
      if (table.Group(group)->parsed()) return group;
    }
    return {};
  };

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (help) return HelpLine(GeneralHelp(entries));
    const auto extras = root.remaining(true);
    if (extras.empty()) return std::string(e.what());
    const std::string word = extras.front();
    CommandTable::Entry* command = chosen();
    if (word.size() > 1 && word[0] == '-') {
      const std::string name = word.substr(0, word.find('='));
      std::vector<std::string> known = OptionNames(root);
      if (command) {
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
  if (help || helpCommand->parsed()) {
    std::string topic = command ? command->info.name : group;
    if (topic.empty() && !helpTopic.empty()) {
      topic = helpTopic[0];
      if (helpTopic.size() > 1) topic += " " + helpTopic[1];
    }
    for (const auto& e : entries)
      if (e.info.name == topic) return HelpLine(CommandHelp(e.info));
    if (table.Group(topic)) return HelpLine(GroupHelp(entries, topic));
    if (!topic.empty() && table.Group(topic.substr(0, topic.find(' '))))
      return HelpLine(GroupHelp(entries, topic.substr(0, topic.find(' '))));
    return HelpLine(GeneralHelp(entries));
  }
  if (version) {
    ParsedLine parsed;
    parsed.version = true;
    return parsed;
  }

  g.port = !port.empty() ? port : env.defaultPort.empty() ? "COM1" : env.defaultPort;
  if (portGiven && port.empty()) return std::string("--port needs a name");
  if (addressGiven) {
    const auto n = ParseInteger(address, 0, 0xFFFF);
    if (!n) return "--address: expected 0 to 65535, got '" + address + "'";
    g.address = static_cast<std::uint16_t>(*n);
  }
  if (timeoutGiven) {
    const auto n = ParseInteger(timeout, 1, 600000);
    if (!n) return "--timeout: expected 1 to 600000 ms, got '" + timeout + "'";
    g.timeoutMs = static_cast<int>(*n);
  }
  if (!group.empty() && !command) return group + " needs get, set or defaults";
  if (!command) return std::string("no command given (see uhfctl --help)");

  const CommandInfo& info = command->info;
  const int n = static_cast<int>(command->arguments.size());
  if (n < info.minArguments || (info.maxArguments >= 0 && n > info.maxArguments)) {
    return std::string(n < info.minArguments ? "missing arguments" : "too many arguments") +
           ": uhfctl " + info.synopsis;
  }
  CommandLine line{g, info.name, command->arguments, {}};
  for (const CLI::Option* o : command->app->get_options()) {
    if (o->count() == 0 || o->get_lnames().empty()) continue;
    const auto& given = o->results();
    line.options["--" + o->get_lnames()[0]] = given.empty() ? "" : given.back();
  }
  auto prepared = command->prepare(line, env);
  if (auto* error = std::get_if<std::string>(&prepared)) return *error;
  return ParsedLine{std::move(line), {}, false, std::get<Prepared>(std::move(prepared))};
}

}  // namespace cli
