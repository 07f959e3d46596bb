// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

namespace sim {

// A pseudo-terminal pair set up as a raw serial line. The reader keeps one
// descriptor of the slave side open for its whole life (and never reads it),
// so the master does not fall into the hung-up state whenever no client has
// the slave open.
struct PseudoTerminal {
  int master = -1;     // non-blocking, the reader's end of the line
  int slaveHold = -1;  // kept open, never read
  std::string slavePath;

  bool Open();
  void Close();

  // The tool claims the line with the terminal's exclusive-use flag and a
  // file lock on it. The kernel drops the lock when the tool exits, however
  // it exits, but the flag stays set while our slaveHold keeps the terminal
  // open, and would turn every later ordinary opener away as "busy". So a
  // flag with no lock behind it is cleared (through slaveHold: nobody else
  // could open the terminal to do it).
  void ClearAbandonedExclusive();
};

}  // namespace sim
