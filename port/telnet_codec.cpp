// SPDX-License-Identifier: Apache-2.0
#include "port/telnet_codec.h"

#include "wire/byte_order.h"

namespace port::telnet {
namespace {

// Turns serial data and line settings into a telnet byte stream and takes the server's stream
// apart again. Feed splits what arrives into plain data, option requests and subnegotiations, and
// appends the replies to be sent. Its state lasts between calls, so a sequence may be cut anywhere
// between two buffers. A new Decoder counts the requests of Opening as already made, so the two
// belong to the same connection.
constexpr std::size_t kSubLimit = 64;  // longer subnegotiations are cut (kept as far as this)

// The COM port option is on this list alone: this side offers it, and a server's own WILL for it
// gets a DONT.
bool WeSupport(std::uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead || option == kOptionComPort;
}
bool TheySupport(std::uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

void Put(std::vector<std::uint8_t>* out, std::uint8_t verb, std::uint8_t option) {
  // Without an out vector the reply is dropped, yet the caller's option state still changes.
  if (out) out->insert(out->end(), {kIac, verb, option});
}

}  // namespace

std::vector<std::uint8_t> EscapeData(const std::uint8_t* bytes, int count) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(count > 0 ? count : 0) + 4);
  for (int i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == kIac) out.push_back(kIac);
  }
  return out;
}

std::vector<std::uint8_t> ComPortCommand(ComCommand command,
                                         const std::vector<std::uint8_t>& value) {
  std::vector<std::uint8_t> out = {kIac, kSb, kOptionComPort, command};
  // A value byte equal to IAC would otherwise read as the start of a command. The data size 8
  // needs no doubling and gives IAC SB, option, command, 8, IAC SE.
  const auto escaped = EscapeData(value.data(), static_cast<int>(value.size()));
  out.insert(out.end(), escaped.begin(), escaped.end());
  out.insert(out.end(), {kIac, kSe});
  return out;
}

// SET-BAUDRATE carries the rate as four bytes, high byte first.
std::vector<std::uint8_t> BaudBytes(std::uint32_t baud) {
  // 9600 is 0x2580 and gives 00 00 25 80; ComPortCommand does the escaping later.
  const auto bytes = wire::BigEndianBytes(baud);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Opening(std::uint32_t baud) {
  std::vector<std::uint8_t> out;
  Put(&out, kWill, kOptionBinary);
  Put(&out, kDo, kOptionBinary);
  Put(&out, kWill, kOptionSuppressGoAhead);
  Put(&out, kDo, kOptionSuppressGoAhead);
  Put(&out, kWill, kOptionComPort);
  const std::vector<std::vector<std::uint8_t>> settings = {
      ComPortCommand(kSetBaudRate, BaudBytes(baud)), ComPortCommand(kSetDataSize, {8}),
      ComPortCommand(kSetParity, {kParityNone}),     ComPortCommand(kSetStopSize, {kStopBitsOne}),
      ComPortCommand(kSetControl, {kControlNoFlow}), ComPortCommand(kSetControl, {kControlDtrOn}),
  };
  for (const auto& s : settings) out.insert(out.end(), s.begin(), s.end());
  return out;
}

Decoder::Decoder() {
  // What Opening() asks for counts as asked: the server's agreement needs
  // no answer.
  ours_.set(kOptionBinary).set(kOptionSuppressGoAhead).set(kOptionComPort);
  theirs_.set(kOptionBinary).set(kOptionSuppressGoAhead);
}

void Decoder::Feed(const std::uint8_t* bytes, int count, std::vector<std::uint8_t>* data,
                   std::vector<std::uint8_t>* answer) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case State::Data:
        if (b == kIac)
          state_ = State::Iac;
        else
          data->push_back(b);
        break;
      case State::Iac:
        if (b == kIac) {
          data->push_back(kIac);
          state_ = State::Data;
        } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA and the like: nothing for the data
        }
        break;
      case State::Verb:
        Option(verb_, b, answer);
        state_ = State::Data;
        break;
      case State::Sub:
        // Bytes past the limit are dropped but still scanned, so the closing IAC SE is found.
        if (b == kIac)
          state_ = State::SubIac;
        else if (sub_.size() < kSubLimit)
          sub_.push_back(b);
        break;
      case State::SubIac:
        if (b == kIac) {
          if (sub_.size() < kSubLimit) sub_.push_back(kIac);
          state_ = State::Sub;
        } else if (b == kSe) {
          Subnegotiation();
          state_ = State::Data;
        } else {
          // A command inside an unfinished subnegotiation: the server gave
          // it up. Take the command as if it followed an IAC.
          state_ = State::Iac;
          // Handles the same byte once more, now in state Iac, which never steps back itself. A
          // WILL that cuts a subnegotiation short thus starts an ordinary request.
          --i;
        }
        break;
    }
  }
}

// A reply goes out only when an option changes state or is first refused; answering repeats could
// keep two ends acknowledging each other for ever.
void Decoder::Option(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>* answer) {
  switch (verb) {
    case kDo:
      if (WeSupport(option)) {
        if (!ours_.test(option)) Put(answer, kWill, option);
        ours_.set(option);
      } else if (!refusedOurs_.test(option)) {
        refusedOurs_.set(option);
        Put(answer, kWont, option);
      }
      break;
    case kDont:
      if (option == kOptionComPort) comPortRefused_ = true;
      if (ours_.test(option)) {
        ours_.reset(option);
        Put(answer, kWont, option);
      }
      break;
    case kWill:
      if (TheySupport(option)) {
        if (!theirs_.test(option)) Put(answer, kDo, option);
        theirs_.set(option);
      } else if (!refusedTheirs_.test(option)) {
        refusedTheirs_.set(option);
        Put(answer, kDont, option);
      }
      break;
    case kWont:
      // WONT counts as a refusal just as DONT does; theirs_ never holds this option, so no reply
      // follows.
      if (option == kOptionComPort) comPortRefused_ = true;
      if (theirs_.test(option)) {
        theirs_.reset(option);
        Put(answer, kDont, option);
      }
      break;
  }
}

void Decoder::Subnegotiation() {
  if (sub_.size() < 2 || sub_[0] != kOptionComPort || sub_[1] <= kServerOffset) return;
  const int command = sub_[1] - kServerOffset;
  // Keeps the shift below in range. The command is at least 1 here, so bit 0 is never set.
  if (command > kPurgeData) return;
  acked_ |= 1u << command;
  if (command == kNotifyLineState || command == kNotifyModemState) ++notifications_;
  // Six bytes are option, command and a four-byte rate. At another length the command still counts
  // as acknowledged, but serverBaud_ stays as it was.
  if (command == kSetBaudRate && sub_.size() == 6) serverBaud_ = wire::BigEndian32(&sub_[2]);
}

}  // namespace port::telnet
