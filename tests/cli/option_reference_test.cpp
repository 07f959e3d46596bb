// SPDX-License-Identifier: Apache-2.0
// The manual page and docs/uhfctl.md name every option uhfctl declares, and
// no other. (The completion scripts are made from the declarations.)
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/command_table.h"

namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream file(std::string(UHF_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every long option the declarations hold, the global ones included.
std::set<std::string> DeclaredOptions() {
  const cli::DeclaredLine declared;
  std::set<std::string> names;
  for (const CLI::Option* o : declared.root.get_options())
    for (const auto& l : o->get_lnames()) names.insert("--" + l);
  for (const auto& e : declared.table.entries())
    for (const CLI::Option* o : e.app->get_options())
      for (const auto& l : o->get_lnames()) names.insert("--" + l);
  return names;
}

std::set<std::string> OptionsNamedIn(const std::string& text) {
  static const std::regex option("--[a-z][a-z0-9]*(-[a-z0-9]+)*");
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    names.insert(it->str());
  return names;
}

// The manual page's COMMANDS and OPTIONS, its escapes undone: "\-\-save\fP"
// is --save. Its service and examples sections name other programs' options.
std::string ManualOptionText() {
  const std::string page = ReadSource("packaging/man/uhfctl.1");
  const auto from = page.find(".SH COMMANDS"), to = page.find(".SH FILES");
  std::string text = page.substr(from, to - from);
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), " ");
}

// docs/uhfctl.md but the lines that run another program (systemctl ...).
std::string DocsOptionText() {
  std::istringstream in(ReadSource("docs/uhfctl.md"));
  std::string text, line;
  while (std::getline(in, line))
    if (line.find("systemctl") == std::string::npos) text += line + "\n";
  return text;
}

void ExpectSameOptions(const std::string& where, const std::set<std::string>& named) {
  const auto declared = DeclaredOptions();
  ASSERT_GT(declared.size(), 40u);
  for (const auto& name : declared)
    EXPECT_TRUE(named.count(name)) << where << " does not name " << name;
  for (const auto& name : named)
    EXPECT_TRUE(declared.count(name)) << where << " names " << name << ", which uhfctl lacks";
}

TEST(OptionReference, TheManualPageNamesEveryOptionAndNoOther) {
  ExpectSameOptions("packaging/man/uhfctl.1", OptionsNamedIn(ManualOptionText()));
}

TEST(OptionReference, TheDocsNameEveryOptionAndNoOther) {
  ExpectSameOptions("docs/uhfctl.md", OptionsNamedIn(DocsOptionText()));
}

}  // namespace
