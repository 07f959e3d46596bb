// SPDX-License-Identifier: Apache-2.0
#pragma once
// The one line format for frames on the line, shared by the virtual
// reader's log, the command-line tool's trace and the window's frame log:
//
//     12.345 cmd 7C 01 00 81 32 00 D0
//     12.345 === parameters read · checksum ok
//     58.031 rep CC 01 00 81 00 1C 1E ... ** ** 20 C4
//   2012.500 --- no reply within 2000 ms
//
// Milliseconds (three decimals) since a start the writer chooses, then
// "cmd" for a command frame, "rep" for a reply frame, "---" for a note, or
// "===" for what the frame above says in words (uhfctl --trace writes
// these; a script that reads frames passes over them by that mark).
// The two encryption password bytes of a parameter frame (positions 31 and
// 32) print as "**" unless the reader of the line asked to see secrets.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wire {

enum class TraceKind { Command, Reply };

std::string TraceLine(double ms, TraceKind kind, const std::uint8_t* bytes, int count,
                      bool revealSecrets);
std::string TraceNote(double ms, std::string_view text);
std::string TraceMeaning(double ms, std::string_view text);

// True for the bytes a trace masks: the password of a parameter frame.
bool IsSecretPosition(const std::uint8_t* bytes, int count, int position);

// A frame's bytes as every view of the line shows them: upper-case pairs
// separated by blanks ("7C 01 ... ** ** 20"), the password masked unless
// secrets are revealed; empty for no bytes.
std::string MaskedHex(std::span<const std::uint8_t> bytes, bool revealSecrets);

}  // namespace wire
