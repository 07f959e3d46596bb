// SPDX-License-Identifier: Apache-2.0
// uhfctl-completion bash|zsh TEMPLATE OUTPUT: a completion script from its
// template, the line @UHFCTL_DECLARATIONS@ replaced by the tables made from
// uhfctl's declarations. Run by the build; not installed.
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/completion_script.h"

int main(int argc, char** argv) {
  const std::string shell = argc == 4 ? argv[1] : "";
  if (shell != "bash" && shell != "zsh") {
    std::cerr << "usage: uhfctl-completion bash|zsh TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[2]);
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  const std::string marker = "@UHFCTL_DECLARATIONS@\n";
  const auto at = script.find(marker);
  if (!in || at == std::string::npos) {
    std::cerr << "uhfctl-completion: " << argv[2] << ": no " << marker;
    return 1;
  }
  const cli::DeclaredLine declared;
  script.replace(
      at, marker.size(),
      shell == "bash" ? cli::BashDeclarations(declared) : cli::ZshDeclarations(declared));
  std::ofstream out(argv[3], std::ios::binary);
  out << script;
  out.close();
  if (!out) {
    std::cerr << "uhfctl-completion: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
