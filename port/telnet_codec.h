// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Telnet side of an RFC 2217 line, as plain bytes in and bytes out (no
// sockets): data bytes escaped on the way out (0xFF doubled) and unescaped
// on the way in; the server's option requests answered; the COM-PORT-OPTION
// settings the reader needs (9600 8N1, no flow control, DTR on) and the
// server's acknowledgements of them. Notifications (line and modem state)
// and option traffic never reach the data.
#include <bitset>
#include <cstdint>
#include <vector>

namespace port::telnet {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kOptionBinary = 0;
constexpr std::uint8_t kOptionSuppressGoAhead = 3;
constexpr std::uint8_t kOptionComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers each with
// the same number plus kServerOffset.
enum ComCommand : std::uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
constexpr std::uint8_t kServerOffset = 100;

constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kStopBitsOne = 1;
constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlDtrOn = 8;
constexpr std::uint8_t kPurgeServerReceive = 1;  // what the serial line sent, not yet forwarded

// Data bytes as they go on the wire: every 0xFF doubled.
std::vector<std::uint8_t> EscapeData(const std::uint8_t* bytes, int count);

// One COM-PORT-OPTION subnegotiation, its value escaped.
std::vector<std::uint8_t> ComPortCommand(ComCommand command,
                                         const std::vector<std::uint8_t>& value);

// The client's opening: binary both ways, suppress go-ahead, COM-PORT-OPTION,
// then the line settings (baud as given, 8 data bits, no parity, 1 stop
// bit, no flow control, DTR on).
std::vector<std::uint8_t> Opening(std::uint32_t baud);

// The server's stream taken apart. Feed takes bytes in any pieces; a
// sequence split between two pieces is completed by the next.
class Decoder {
 public:
  Decoder();
  // Appends the data bytes in bytes[0..count) to *data; what the client
  // must send in answer (option replies) is appended to *answer.
  void Feed(const std::uint8_t* bytes, int count, std::vector<std::uint8_t>* data,
            std::vector<std::uint8_t>* answer);

  // The server's acknowledgement of each setting (a reply to the command).
  bool Acknowledged(ComCommand command) const { return (acked_ >> command) & 1u; }
  // The server refused COM-PORT-OPTION (DONT or WONT 44).
  bool ComPortRefused() const { return comPortRefused_; }
  // The last baud rate the server reported.
  std::uint32_t ServerBaud() const { return serverBaud_; }
  // Notifications taken so far (line state, modem state): counted, not kept.
  int Notifications() const { return notifications_; }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac };
  void Option(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>* answer);
  void Subnegotiation();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::vector<std::uint8_t> sub_;
  // Options on or asked for: ours (we sent WILL) and the server's (we sent
  // DO); and those refused once already, so a refusal is never repeated.
  std::bitset<256> ours_, theirs_, refusedOurs_, refusedTheirs_;
  std::uint32_t acked_ = 0;
  bool comPortRefused_ = false;
  std::uint32_t serverBaud_ = 0;
  int notifications_ = 0;
};

}  // namespace port::telnet
