// SPDX-License-Identifier: Apache-2.0
#include "gs1/tid_decode.h"

#include <cstdio>

#include "gs1/bit_field.h"

namespace gs1 {

namespace {

// GS1's published mask designer ids (MDID), "Mask Designer ID (MDID)
// Assignment", gs1.org/epcglobal/standards/mdid, list last updated on
// 18 January 2021: the first 35 entries, names as listed there.
constexpr std::string_view kDesigners[] = {
    "",  // 000h: not assigned
    "Impinj",
    "Texas Instruments",
    "Alien Technology",
    "Intelleflex",
    "Atmel",
    "NXP Semiconductors",
    "ST Microelectronics",
    "EP Microelectronics",
    "Motorola (formerly Symbol Technologies)",
    "Sentech Snd Bhd",
    "EM Microelectronics",
    "Renesas Technology Corp.",
    "Mstar",
    "Tyco International",
    "Quanray Electronics",
    "Fujitsu",
    "LSIS",
    "CAEN RFID srl",
    "Productivity Engineering GmbH",
    "Federal Electric Corp.",
    "ON Semiconductor",
    "Ramtron",
    "Tego",
    "Ceitec S.A.",
    "CPA Wernher von Braun",
    "TransCore",
    "Nationz",
    "Invengo",
    "Kiloway",
    "Longjing Microelectronics Co. Ltd.",
    "Chipus Microelectronics",
    "ORIDAO",
    "Maintag",
    "Yangzhou Daoyuan Microelectronics Co. Ltd",
    "Gate Elektronik",
};

constexpr int kGs1Class = 0xE2, kIsoClass = 0xE0;

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// The result is cut at 63 characters, so long text such as maker names and serials is appended
// outside. A format that uses only one value ignores b.
std::string Format(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The serial of `bits` bits from byte `at`, or what of it is there.
void TakeSerial(std::span<const std::uint8_t> bytes, std::size_t at, int bits, Tid* t) {
  // Set before the length check, so that a caller can still report how long the serial should have
  // been when the bytes run out.
  t->serialBits = bits;
  // Exact, because every length passed in is a multiple of 8. A partly read serial is not kept:
  // t->serial stays empty.
  const std::size_t need = static_cast<std::size_t>(bits) / 8;
  if (bytes.size() < at + need) {
    t->serialIncomplete = true;
    return;
  }
  t->serial = Hex(bytes.subspan(at, need));
}

// The fixed part takes 32 bits, hence the four-byte minimum; below it the ids keep their -1.
void DecodeGs1(std::span<const std::uint8_t> bytes, Tid* t) {
  if (bytes.size() < 4) {
    t->text = "E2h (GS1) TID, too short to decode";
    return;
  }
  // Bit positions count from the top bit of byte 0. For E2 80 11 05 the second byte sets only
  // xtid, the nine bits from 11 give designer 001h and the last twelve give model 105h.
  t->xtid = ReadBits(bytes, 8, 1);
  t->security = ReadBits(bytes, 9, 1);
  t->file = ReadBits(bytes, 10, 1);
  t->mdid = static_cast<int>(ReadBits(bytes, 11, 9));
  t->modelNumber = static_cast<int>(ReadBits(bytes, 20, 12));
  t->maker = std::string(MaskDesignerName(t->mdid));
  t->text = Format("designer %03Xh", t->mdid) + (t->maker.empty() ? "" : " " + t->maker) +
            Format(", model %03Xh", t->modelNumber);
  if (t->xtid) {
    // The XTID header is bytes 4 and 5. When they were not read, designer and model still stand
    // and only the text notes the gap.
    if (bytes.size() < 6) {
      t->text += ", XTID header not read";
    } else {
      // The top three bits of the XTID header: the serial's length.
      const int n = static_cast<int>(ReadBits(bytes, 32, 3));
      if (n == 0) {
        t->text += ", XTID without serial";
      } else {
        // The serial follows the header at byte 6. n = 1 means 48 bits and n = 7 means 144, so the
        // longest needs 6 + 18 = 24 bytes.
        TakeSerial(bytes, 6, 48 + 16 * (n - 1), t);
        t->text += t->serialIncomplete
                       ? Format(", serial of %d bits not read in full", t->serialBits)
                       : ", serial " + t->serial;
      }
    }
  }
}

}  // namespace

// The id is the index into kDesigners, so entries must keep their positions. Id 0 and ids past the
// end give an empty view, which leaves the name out of the text.
std::string_view MaskDesignerName(int mdid) {
  if (mdid <= 0 || mdid >= static_cast<int>(std::size(kDesigners))) return {};
  return kDesigners[mdid];
}

// A lone E0h byte has no maker code and falls through to the last branch, reported as not decoded.
Tid DecodeTid(std::span<const std::uint8_t> bytes) {
  Tid t;
  if (bytes.empty()) {
    t.text = "no TID bytes";
    return t;
  }
  t.allocationClass = bytes[0];
  if (t.allocationClass == kGs1Class) {
    DecodeGs1(bytes, &t);
  } else if (t.allocationClass == kIsoClass && bytes.size() >= 2) {
    // ISO/IEC 15963: maker code 8 bits, then a 48-bit serial.
    t.isoMaker = bytes[1];
    TakeSerial(bytes, 2, 48, &t);
    t.text = Format("ISO TID, maker code %02Xh", t.isoMaker) +
             (t.serialIncomplete ? ", serial not read in full" : ", serial " + t.serial);
  } else {
    t.text = Format("allocation class %02Xh, not decoded", t.allocationClass);
  }
  return t;
}

// The bit that announces an XTID lies in word 0, which a read from word 2 does not include, so the
// text from there stays conditional.
std::string DescribeTidFrom(int wordAddress, std::span<const std::uint8_t> bytes) {
  if (wordAddress == 0) return DecodeTid(bytes).text;
  // This also catches a read from word 2 that is too short to hold the two header bytes.
  if (wordAddress != 2 || bytes.size() < 2)
    return Format("TID from word %d: read from word 0 to decode", wordAddress);
  const int n = static_cast<int>(ReadBits(bytes, 0, 3));
  const std::string header = Format("XTID header %04Xh", bytes[0] << 8 | bytes[1]);
  if (n == 0) return "TID from word 2: " + header + ", no serial (if the tag has an XTID)";
  Tid t;
  // Here the buffer begins at the XTID header, so the serial is at byte 2 instead of 6. Header
  // 2000h has n = 1, a 48-bit serial, and needs 8 bytes in all.
  TakeSerial(bytes, 2, 48 + 16 * (n - 1), &t);
  return "TID from word 2: " + header +
         (t.serialIncomplete ? Format(", serial of %d bits not read in full", t.serialBits)
                             : ", serial " + t.serial) +
         " (if the tag has an XTID)";
}

}  // namespace gs1
