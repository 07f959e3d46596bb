// SPDX-License-Identifier: Apache-2.0
#pragma once
// Text from outside (arguments, parameter files, device names) as it may be
// shown on a terminal: a parameter file must not be able to retitle or
// clear the operator's terminal through an error message.
#include <string>
#include <string_view>

namespace cli {

// The text with every byte that is a control character (C0, DEL, C1), part
// of a direction override, or not valid UTF-8 written as \xNN (ESC as
// \x1b, NUL as \x00). Printable UTF-8 stays as it is.
std::string Printable(std::string_view text);

// The text with every run of more than 100 characters without a blank (an
// argument of 100 000 digits) cut to its first 40 and last 4 around a count:
// "1234…(100000 characters)…7890". For messages, which quote arguments.
std::string ShortenedRuns(std::string_view text);

}  // namespace cli
