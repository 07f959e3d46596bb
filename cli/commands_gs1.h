// SPDX-License-Identifier: Apache-2.0
#pragma once
// uhfctl's GS1 commands: decode and tid are declared in commands_gs1.cpp;
// epc --decode (declared with epc) reads through here.
#include "cli/context.h"

namespace cli {

// epc --decode: the EPC and its GS1 identity, as a line or a JSON object.
Prepared EpcDecoded(bool asJson);

}  // namespace cli
