// SPDX-License-Identifier: Apache-2.0
#include "publish/publish_settings.h"

namespace publish {

// Checks and builds the names a session uses. The checks return a reason, or nullopt when the text
// will do; the defaults replace awkward bytes of a host or port name with '_'. TopicLevelProblem
// runs MqttTextProblem before it looks for the separator and the wildcards.
std::string Settings::BrokerText() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port) + "/" + topicPrefix;
}

std::optional<std::string> MqttTextProblem(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Checked before the bytes after the lead are read, so a character cut off at the end never
    // leads past the text.
    if (length == 0 || static_cast<std::size_t>(end - p) < length)
      return std::string("is not valid UTF-8");
    // The mask keeps the lead's value bits: 0x1F for length 2, so C3 A9 gives 3, then (3 << 6) |
    // 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return std::string("is not valid UTF-8");
      code = (code << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses surrogates and forms longer than needed: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach.
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return std::string("is not valid UTF-8");
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
      return std::string("holds a control character");
    p += length;
  }
  return std::nullopt;
}

std::optional<std::string> TopicLevelProblem(const std::string& name) {
  if (name.empty()) return std::string("is empty");
  if (name.size() > kReaderIdMax) return std::string("is longer than 128 bytes");
  if (auto problem = MqttTextProblem(name)) return problem;
  if (name.find_first_of("/+#") != std::string::npos) return std::string("holds '/', '+' or '#'");
  return std::nullopt;
}

std::string DefaultClientId(const std::string& hostName, const std::string& readerId) {
  // The cut may split a multi-byte character; its bytes each become '_' below.
  std::string host = hostName.substr(0, 64);
  for (char& ch : host) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x21 || u > 0x7E || ch == '/' || ch == '+' || ch == '#') ch = '_';
  }
  return "uhfctl-" + (host.empty() ? std::string("host") : host) + "-" + readerId;
}

std::string DefaultReaderId(const std::string& port, unsigned address) {
  // Without a separator npos + 1 wraps to 0, so the whole name is kept.
  std::string base = port.substr(port.find_last_of("/\\") + 1);
  for (char& ch : base) {
    const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
    if (!plain) ch = '_';
  }
  if (base.empty()) base = "reader";
  if (base.size() > 120) base.resize(120);  // room for the address within a topic level
  return base + "-" + std::to_string(address);
}

}  // namespace publish
