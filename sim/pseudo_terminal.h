#pragma once
#include <string>

namespace sim {

// A pseudo-terminal pair set up as a raw serial line. The reader keeps one
// descriptor of the slave side open for its whole life (and never reads it),
// so the master does not fall into the hung-up state whenever no client has
// the slave open.
struct PseudoTerminal {
  int master = -1;      // non-blocking, the reader's end of the line
  int slaveHold = -1;   // kept open, never read
  std::string slavePath;

  bool Open();
  void Close();
};

}  // namespace sim
