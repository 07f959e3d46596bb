// SPDX-License-Identifier: Apache-2.0
#pragma once
// "--port sim" with nothing serving that name: the tool starts a virtual
// reader of its own in this process, unpaced, for trying commands out.
#include <memory>
#include <string>

namespace sim {
class VirtualReader;
}

namespace cli {

class InProcessReader {
 public:
  InProcessReader();
  ~InProcessReader();
  // Starts one under name unless a reader already serves it; false when
  // one could not be started.
  bool EnsureServing(const std::string& name);

 private:
  std::unique_ptr<sim::VirtualReader> reader_;
};

}  // namespace cli
