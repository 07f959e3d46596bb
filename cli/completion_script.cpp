// SPDX-License-Identifier: Apache-2.0
#include "cli/completion_script.h"

namespace cli {

namespace {

// What completes an option's value.
enum class ValueKind { Flag, Text, File, Port, Words };

// The tests run in order and the first match wins: an option named --port is a Port even if the
// table also holds words for it, and an option with words is Words whatever its type name says. An
// option that takes no value never gets past the first test.
ValueKind KindOf(const CommandTable& table, const CLI::Option& o) {
  if (o.get_expected_max() == 0) return ValueKind::Flag;
  if (o.check_lname("port")) return ValueKind::Port;
  if (table.WordsOf(&o)) return ValueKind::Words;
  if (o.get_type_name() == "FILE") return ValueKind::File;
  return ValueKind::Text;
}

// The separator goes in only once text is non-empty, so there is none at either end: "a" and "b"
// joined with " | " give "a | b", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, const std::string& between = " ") {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

// CLI11 keeps names without their dashes, so they are put back here, short names first.
std::vector<std::string> Names(const CLI::Option& o) {
  std::vector<std::string> names;
  for (const auto& s : o.get_snames()) names.push_back("-" + s);
  for (const auto& l : o.get_lnames()) names.push_back("--" + l);
  return names;
}

// The options declared on an app: the global ones, or its own.
std::vector<const CLI::Option*> Declared(const CLI::App& app, const DeclaredLine& d, bool global) {
  const auto globals = d.GlobalOptionList();
  std::vector<const CLI::Option*> list;
  for (const CLI::Option* o : app.get_options()) {
    // Positional arguments have no long name and drop out here, as does an option with only a
    // short one.
    if (o->get_lnames().empty()) continue;
    bool isGlobal = false;
    // Options are matched by their whole list of long names, not by address, so the same option
    // declared on two apps counts as one.
    for (const CLI::Option* g : globals) isGlobal |= g->get_lnames() == o->get_lnames();
    if (isGlobal == global) list.push_back(o);
  }
  return list;
}

// "flag", "text", "file", "port" or "words A B C".
std::string BashKind(const CommandTable& table, const CLI::Option& o) {
  switch (KindOf(table, o)) {
    case ValueKind::Flag: return "flag";
    case ValueKind::Text: return "text";
    case ValueKind::File: return "file";
    case ValueKind::Port: return "port";
    // The dereference relies on KindOf, which answers Words only when WordsOf returned a non-null
    // pointer.
    case ValueKind::Words: return "words " + Joined(*table.WordsOf(&o));
  }
  return "text";
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes in a shell, so a quote closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> Groups(const CommandTable& table) {
  std::vector<std::string> groups;
  for (const auto& e : table.entries()) {
    const auto space = e.info.name.find(' ');
    if (space == std::string::npos) continue;
    const std::string group = e.info.name.substr(0, space);
    // Only the last group is compared, so the entries of one group must stand next to each other
    // in the table; a group that came back later would be listed twice.
    if (groups.empty() || groups.back() != group) groups.push_back(group);
  }
  return groups;
}

std::vector<std::string> TopWords(const CommandTable& table) {
  std::vector<std::string> words;
  for (const auto& e : table.entries()) {
    // For a name of one word find gives npos, and substr then takes the whole name.
    const std::string top = e.info.name.substr(0, e.info.name.find(' '));
    if (words.empty() || words.back() != top) words.push_back(top);
  }
  words.push_back("help");
  return words;
}

// An option's help on one line, for zsh's brackets.
std::string ZshHelp(const std::string& help) {
  std::string text;
  for (char c : help) {
    // A bare bracket would end or nest the help part of an _arguments entry, so brackets and
    // backslashes get a backslash: "a [b]" becomes "a \[b\]".
    if (c == '[' || c == ']' || c == '\\') text += '\\';
    text += c == '\n' ? ' ' : c;
  }
  return text;
}

// One _arguments entry per name: "(--watch --rounds)--once[help]" or
// "--interval=[help]:MS:" ...
std::vector<std::string> ZshOptionEntries(const CommandTable& table, const CLI::Option& o) {
  std::string excluded;
  // The option's own names come first in the exclusion list, so that once one spelling is on the
  // line the others are no longer offered.
  for (const auto& n : Names(o)) excluded += (excluded.empty() ? "" : " ") + n;
  for (const CLI::Option* x : o.get_excludes())
    for (const auto& n : Names(*x)) excluded += " " + n;
  // Stays empty for a flag, which is how the loop below knows that no value follows.
  std::string value;
  switch (KindOf(table, o)) {
    case ValueKind::Flag: break;
    case ValueKind::Text: value = ":" + o.get_type_name() + ":"; break;
    case ValueKind::File: value = ":" + o.get_type_name() + ":_files"; break;
    case ValueKind::Port: value = ":port:_uhfctl_ports"; break;
    case ValueKind::Words:
      value = ":" + o.get_type_name() + ":(" + Joined(*table.WordsOf(&o)) + ")";
      break;
  }
  std::vector<std::string> entries;
  for (const auto& n : Names(o)) {
    const bool takesValue = !value.empty();
    // The "=" lets zsh accept the value after an equals sign or as the next word; short names go
    // without it. With type name MS, -i and --interval give "-i[help]:MS:" and
    // "--interval=[help]:MS:", each after the same exclusion list.
    const std::string name = n + (takesValue && n.rfind("--", 0) == 0 ? "=" : "");
    entries.push_back(
        Quoted("(" + excluded + ")" + name + "[" + ZshHelp(o.get_description()) + "]" + value));
  }
  return entries;
}

// zsh's _arguments entries for a command's arguments.
std::string ZshArguments(const CommandInfo& info) {
  std::string text;
  for (std::size_t i = 0; i < info.argumentWords.size(); ++i) {
    // With a negative maxArguments the last position becomes "*" and covers all further arguments:
    // two positions give "1:argument:(a b)" and "*:argument:(c)".
    const bool rest = i + 1 == info.argumentWords.size() && info.maxArguments < 0;
    const std::string words = Joined(info.argumentWords[i]);
    // A word that ends in '=' is followed by its value, not a blank.
    const bool field = !info.argumentWords[i].empty() && info.argumentWords[i][0].back() == '=';
    // The empty suffix stops zsh from adding a blank after the word. The inner quotes survive
    // because Quoted escapes them when it wraps the entry.
    const std::string action = field ? "{compadd -S '' -- " + words + "}" : "(" + words + ")";
    text += " " + Quoted((rest ? "*" : std::to_string(i + 1)) + ":argument:" + action);
  }
  return text;
}

}  // namespace

std::string BashDeclarations(const DeclaredLine& d) {
  const CommandTable& table = d.table;
  std::string text;
  text += "_uhfctl_commands=" + Quoted(Joined(TopWords(table))) + "\n";
  text += "_uhfctl_groups=" + Quoted(Joined(Groups(table))) + "\n";
  std::vector<std::string> global;
  for (const CLI::Option* o : d.GlobalOptionList())
    for (const auto& n : Names(*o)) global.push_back(n);
  text += "_uhfctl_global=" + Quoted(Joined(global)) + "\n\n";

  text += "_uhfctl_verbs() {  # GROUP: its verbs\n  case $1 in\n";
  for (const auto& group : Groups(table)) {
    std::vector<std::string> verbs;
    // The blank after the group keeps a group "tag" from also taking the entries of a command
    // "tags".
    for (const auto& e : table.entries())
      if (e.info.name.rfind(group + " ", 0) == 0)
        verbs.push_back(e.info.name.substr(group.size() + 1));
    text += "    " + group + ") echo " + Quoted(Joined(verbs)) + " ;;\n";
  }
  text += "  esac\n}\n\n";

  text += "_uhfctl_options() {  # COMMAND: its own options\n  case $1 in\n";
  for (const auto& e : table.entries()) {
    std::vector<std::string> names;
    for (const CLI::Option* o : Declared(*e.app, d, false))
      for (const auto& n : Names(*o)) names.push_back(n);
    // A command without options of its own gets no branch, so the shell function prints nothing
    // for it.
    if (!names.empty())
      text += "    " + Quoted(e.info.name) + ") echo " + Quoted(Joined(names)) + " ;;\n";
  }
  text += "  esac\n}\n\n";

  text += "_uhfctl_value() {  # COMMAND OPTION: flag, text, file, port or words W...\n";
  text += "  case $2 in\n";
  // Global options are looked up by $2 alone and return at once, before the second case, which
  // needs the command's name as well. The names stand unquoted here as alternatives, as in "-p |
  // --port)".
  for (const CLI::Option* o : d.GlobalOptionList())
    text += "    " + Joined(Names(*o), " | ") + ") echo " + Quoted(BashKind(table, *o)) +
            "; return ;;\n";
  text += "  esac\n  case \"$1 $2\" in\n";
  for (const auto& e : table.entries())
    for (const CLI::Option* o : Declared(*e.app, d, false)) {
      // Flags need no branch, since the final "*" answers flag for whatever was not matched.
      if (KindOf(table, *o) == ValueKind::Flag) continue;
      std::vector<std::string> keys;
      // Each key holds at least one blank, between command and option, so it must be quoted to be
      // a single case pattern.
      for (const auto& n : Names(*o)) keys.push_back(Quoted(e.info.name + " " + n));
      text += "    " + Joined(keys, " | ") + ") echo " + Quoted(BashKind(table, *o)) + " ;;\n";
    }
  text += "    *) echo flag ;;\n  esac\n}\n\n";

  text += "_uhfctl_arguments() {  # COMMAND N: the words its Nth argument takes\n";
  text += "  case $1 in\n";
  for (const auto& e : table.entries()) {
    const auto& words = e.info.argumentWords;
    if (words.empty()) continue;
    text += "    " + Quoted(e.info.name) + ")\n      case $2 in\n";
    // The last position's words hold for every argument after it only
    // where the command takes any number.
    for (std::size_t i = 0; i < words.size(); ++i) {
      const bool rest = i + 1 == words.size() && e.info.maxArguments < 0;
      text += "        " + (rest ? std::string("*") : std::to_string(i + 1)) + ") ";
      // "*" would match any number without a branch of its own, so the guard limits it to the last
      // position and beyond: with two positions it reads (($2 >= 2)). With one position no guard
      // is written.
      if (rest && i > 0) text += "(($2 >= " + std::to_string(i + 1) + ")) && ";
      text += "echo " + Quoted(Joined(words[i])) + " ;;\n";
    }
    text += "      esac ;;\n";
  }
  text += "  esac\n}\n";
  return text;
}

std::string ZshDeclarations(const DeclaredLine& d) {
  const CommandTable& table = d.table;
  std::string text = "  global=(\n";
  for (const CLI::Option* o : d.GlobalOptionList())
    for (const auto& entry : ZshOptionEntries(table, *o)) text += "    " + entry + "\n";
  text += "  )\n  commands=(\n";
  std::vector<std::string> seen;
  for (const auto& e : table.entries()) {
    const std::string top = e.info.name.substr(0, e.info.name.find(' '));
    // As in TopWords, this relies on the entries of a group being adjacent; the first one stands
    // for the whole group.
    if (!seen.empty() && seen.back() == top) continue;
    seen.push_back(top);
    // The name is longer than its first word only for a command inside a group, whose own summary
    // would not describe the group.
    const bool group = top != e.info.name;
    text +=
        "    " + Quoted(top + ":" + (group ? "the " + top + " commands" : e.info.summary)) + "\n";
  }
  text += "    'help:help on a command'\n  )\n";
  text += "  # The command's own options and arguments, by its name.\n  own=(\n";
  for (const auto& e : table.entries()) {
    std::string own;
    for (const CLI::Option* o : Declared(*e.app, d, false))
      for (const auto& entry : ZshOptionEntries(table, *o)) own += " " + entry;
    own += ZshArguments(e.info);
    // The entries are already quoted one by one and are quoted again as a whole, so that own holds
    // pairs of name and text; the text has to be split as shell words once more. Each piece starts
    // with a blank, hence substr(1), which would throw on an empty string.
    text += "    " + Quoted(e.info.name) + " " + Quoted(own.empty() ? "" : own.substr(1)) + "\n";
  }
  text += "  )\n  verbs=(\n";
  for (const auto& group : Groups(table)) {
    std::vector<std::string> verbs;
    for (const auto& e : table.entries())
      if (e.info.name.rfind(group + " ", 0) == 0)
        verbs.push_back(e.info.name.substr(group.size() + 1));
    text += "    " + Quoted(group) + " " + Quoted(Joined(verbs)) + "\n";
  }
  text += "  )\n";
  return text;
}

}  // namespace cli
