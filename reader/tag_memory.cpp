#include "reader/tag_memory.h"

#include <algorithm>

namespace {

// A piece counts as empty when every character is a blank or a control
// character (what trimming would remove).
bool BlankPiece(std::string_view piece) {
  return std::all_of(piece.begin(), piece.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The text comes as UTF-8, but positions count characters as the operator
// sees them: one character may take several bytes. Returns the byte offset
// of the character `skip` characters on from byte offset `from` (the end
// of the text if it has fewer). Any byte that is not a continuation byte
// starts a character, so malformed text is still walked safely.
std::size_t SkipCharacters(std::string_view text, std::size_t from, int skip) {
  auto continuation = [&](std::size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (; skip > 0 && from < text.size(); --skip) {
    ++from;
    while (from < text.size() && continuation(from)) ++from;
  }
  return from;
}

}  // namespace

CommandFrame BuildEpcRead(std::uint32_t readerAddress) {
  return BuildCommand(readerAddress, wire::kCodeEpcRead, wire::kAccessFetch);
}

int WordCount(int lengthBytes) { return lengthBytes / 2 + lengthBytes % 2; }

int WordAddress(int startItemIndex) { return startItemIndex + 2; }

CommandFrame BuildMemoryReadWords(std::uint32_t readerAddress, int bank, int wordAddress,
                                  int words) {
  return BuildCommand(readerAddress, wire::kCodeTagMemory, wire::kAccessFetch,
                      {Low8(bank), Low8(wordAddress), Low8(words)});
}

CommandFrame BuildMemoryRead(std::uint32_t readerAddress, int bank, int startItemIndex,
                             int lengthBytes) {
  return BuildMemoryReadWords(readerAddress, bank, WordAddress(startItemIndex),
                              WordCount(lengthBytes));
}

CommandFrame BuildMemoryWriteWords(std::uint32_t readerAddress, int bank, int wordAddress,
                                   const std::vector<std::uint8_t>& data) {
  const int length = std::min(static_cast<int>(data.size()), kMaxWriteBytes);
  const int words = WordCount(length);
  std::vector<std::uint8_t> payload = {Low8(bank), Low8(wordAddress), Low8(words)};
  payload.insert(payload.end(), data.begin(), data.begin() + length);
  // The length byte is W + 3, not the payload count: the reader expects it so.
  return BuildCommand(readerAddress, wire::kCodeTagMemory, wire::kAccessSet, payload.data(),
                      static_cast<int>(payload.size()), Low8(words + 3));
}

Converted<std::vector<std::uint8_t>> ParseWriteData(std::string_view text, int lengthBytes) {
  std::vector<std::uint8_t> data;
  std::size_t start = 0;  // byte offset of character 3·i
  for (int i = 0; i < lengthBytes; ++i) {
    const std::size_t end = SkipCharacters(text, start, 2);
    const std::string_view piece = text.substr(start, end - start);
    start = SkipCharacters(text, end, 1);
    if (BlankPiece(piece)) {
      data.push_back(0);
      continue;
    }
    const Converted<std::int32_t> value = HexFieldToInt(piece);
    if (const auto* error = std::get_if<ConversionError>(&value)) return *error;
    data.push_back(Low8(std::get<std::int32_t>(value)));
  }
  return data;
}

Converted<CommandFrame> BuildMemoryWrite(std::uint32_t readerAddress, int bank, int startItemIndex,
                                         int lengthBytes, std::string_view dataText) {
  const int length = std::clamp(lengthBytes, 0, kMaxWriteBytes);
  Converted<std::vector<std::uint8_t>> parsed = ParseWriteData(dataText, length);
  if (auto* error = std::get_if<ConversionError>(&parsed)) return *error;
  return BuildMemoryWriteWords(readerAddress, bank, WordAddress(startItemIndex),
                               std::get<std::vector<std::uint8_t>>(parsed));
}

MemoryWrite MemoryWriteIn(const CommandFrame& frame) {
  constexpr int kBank = wire::kPayloadPosition, kWord = kBank + 1, kData = kBank + 3;
  MemoryWrite write;
  if (frame.count <= kData) return write;
  write.bank = frame.bytes[kBank];
  write.wordAddress = frame.bytes[kWord];
  // Everything between the header and the checksum byte.
  write.data.assign(frame.bytes.begin() + kData, frame.bytes.begin() + frame.count - 1);
  return write;
}
