// SPDX-License-Identifier: Apache-2.0
// The Telnet / RFC 2217 decoder on any bytes from a server: no crash; the
// same data and answers however the stream is cut into pieces; and data
// escaped by EscapeData comes back exactly as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/telnet_codec.h"

using port::telnet::Decoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: the length of the pieces (1..16) the stream arrives in.
  const std::size_t piece = 1 + data[0] % 16;
  const std::uint8_t* stream = data + 1;
  const int length = static_cast<int>(size - 1);

  Decoder whole, cut;
  std::vector<std::uint8_t> wholeData, wholeAnswer, cutData, cutAnswer;
  whole.Feed(stream, length, &wholeData, &wholeAnswer);
  for (int at = 0; at < length; at += static_cast<int>(piece)) {
    const int n = std::min(static_cast<int>(piece), length - at);
    cut.Feed(stream + at, n, &cutData, &cutAnswer);
  }
  if (wholeData != cutData || wholeAnswer != cutAnswer) std::abort();
  if (wholeData.size() > static_cast<std::size_t>(length)) std::abort();

  // The same bytes as data: escaped, then decoded in pieces, unchanged.
  const auto escaped = port::telnet::EscapeData(stream, length);
  Decoder back;
  std::vector<std::uint8_t> out, answer;
  for (std::size_t at = 0; at < escaped.size(); at += piece) {
    const std::size_t n = std::min(piece, escaped.size() - at);
    back.Feed(escaped.data() + at, static_cast<int>(n), &out, &answer);
  }
  if (out != std::vector<std::uint8_t>(stream, stream + length) || !answer.empty()) std::abort();
  return 0;
}
