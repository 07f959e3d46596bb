// SPDX-License-Identifier: Apache-2.0
#pragma once
// Every fact of the frames on the line, in one place: header bytes,
// positions, access and status bytes, command codes and the size rules.
// Positions count from a frame's header byte at 0.
#include <cstdint>

namespace wire {

// Command frames: 7C, address low, address high, code, access, length,
// payload, checksum.
inline constexpr std::uint8_t kCommandHeader = 0x7C;
inline constexpr int kAddressLowPosition = 1;
inline constexpr int kAddressHighPosition = 2;
inline constexpr int kCodePosition = 3;
inline constexpr int kAccessPosition = 4;
inline constexpr int kLengthPosition = 5;
inline constexpr int kPayloadPosition = 6;
// Header, address, code, access, length and checksum around the payload.
inline constexpr int kCommandOverhead = 7;
// The command buffer; no command uses more than 35 bytes of it.
inline constexpr int kCommandCapacity = 101;

inline constexpr std::uint8_t kAccessFetch = 0x32;  // fetch information
inline constexpr std::uint8_t kAccessSet = 0x31;    // set or change something
inline constexpr std::uint16_t kBroadcastAddress = 0xFFFF;

// Command codes. 0x82 is both the identification (fetch) and the new bus
// address (set).
inline constexpr std::uint8_t kCodeReaderInfo = 0x82;
inline constexpr std::uint8_t kCodeParameters = 0x81;
inline constexpr std::uint8_t kCodeEpcRead = 0x10;
inline constexpr std::uint8_t kCodeInventory = 0x11;
inline constexpr std::uint8_t kCodeTagMemory = 0x12;
inline constexpr std::uint8_t kCodeEncrypt = 0x30;

// Reply frames: CC, two unchecked bytes, the command code echoed, status,
// length L, L data bytes, checksum (never verified on receipt).
inline constexpr std::uint8_t kReplyHeader = 0xCC;
inline constexpr int kReplyCodePosition = 3;
inline constexpr int kStatusPosition = 4;
inline constexpr int kReplyLengthPosition = 5;
inline constexpr int kReplyDataPosition = 6;
inline constexpr std::uint8_t kStatusOk = 0x00;
inline constexpr std::uint8_t kStatusFailed = 0x01;
// A reply with length byte L is L + 7 bytes long.
constexpr int PlainReplySize(int lengthByte) { return lengthByte + 7; }

// Inventory replies: position 5 is the record count N (which the plain
// rule reads as L), position 6 the record length R, and the N records of R
// bytes follow from position 7, then the reply's checksum byte.
inline constexpr int kInventoryCountPosition = 5;
inline constexpr int kInventoryRecordLengthPosition = 6;
inline constexpr int kInventoryFirstRecordPosition = 7;
constexpr int InventoryReplySize(int records, int recordLength) {
  return kInventoryFirstRecordPosition + records * recordLength + 1;
}

// The receive buffer a reply is assembled in: the longest reply the length
// fields can announce (255 records of 255 bytes), so no record of a full
// field is ever cut off.
inline constexpr int kRxBufferSize = InventoryReplySize(255, 255);
static_assert(kRxBufferSize >= PlainReplySize(255));

// Parameter block: 28 bytes at positions 6 to 33 of the write frame and of
// the read reply; the encryption password is block bytes 25 and 26.
inline constexpr int kParameterBlockSize = 28;
inline constexpr int kParameterBlockPosition = 6;
inline constexpr int kPasswordPosition = kParameterBlockPosition + 25;  // 31 and 32

// The tag-memory write carries W + 3 in its length byte (W = word count)
// while its payload is bank, word address, W and 2·W data bytes.
inline constexpr int kMemoryWriteWordCountPosition = 8;

// Whole size of a command frame from its first six bytes.
int CommandFrameSize(const std::uint8_t* header6);

}  // namespace wire
