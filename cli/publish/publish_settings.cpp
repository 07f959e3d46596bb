// SPDX-License-Identifier: Apache-2.0
#include "cli/publish/publish_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/hex.h"

namespace cli {

namespace {

// Counted in bytes. The prefix limit below gives up this much, plus 1 for the slash before the
// reader and 7 for "/events" or "/status".
constexpr std::size_t kReaderIdMax = 128;
// The longest topic is PREFIX/READER/events (or /status): all of it fits
// in an MQTT string.
constexpr std::size_t kTopicPrefixMax = kMqttStringMax - 1 - kReaderIdMax - 7;
constexpr off_t kPasswordFileMax = 64 * 1024;
constexpr char kPasswordVariable[] = "UHFCTL_MQTT_PASSWORD";
constexpr char kPasswordCredential[] = "mqtt-password";

}  // namespace

std::variant<PublishSettings, std::string> ParseBrokerUrl(const std::string& url) {
  PublishSettings s;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    s.tls = true;
    s.port = 8883;
  } else {
    return std::string("expected mqtt://HOST[:PORT]/TOPIC_PREFIX or mqtts://...");
  }
  // The first slash ends the authority; later ones belong to the prefix, which may have several
  // levels.
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  // The last '@' separates the user, so "a@b@host" names the user "a@b".
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    if (userInfo.find(':') != std::string::npos)
      return std::string(
          "a password in the URL is refused (every user can read a command line); "
          "give it in UHFCTL_MQTT_PASSWORD or --mqtt-password-file");
    s.user = userInfo;
    authority = authority.substr(at + 1);
  }
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {  // [::1]:1883
    // For "[::1]:1883" the bracket is at 4, the host is "::1" and the rest is ":1883". The
    // brackets keep the address's own colons apart from the one before the port.
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::string("no ']' after the IPv6 address");
    s.host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::string("expected ':PORT' after ']'");
      portText = after.substr(1);
    }
  } else {
    // The first colon ends the host, so an unbracketed "::1" leaves it empty and is refused below.
    const auto colon = authority.find(':');
    s.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (s.host.empty()) return std::string("the URL names no broker host");
  if (!portText.empty() || authority.find(':') != std::string::npos) {
    const auto port = ParseInteger(portText, 1, 65535);
    if (!port || portText.rfind("0x", 0) == 0)
      return "the port must be 1 to 65535, got '" + portText + "'";
    s.port = static_cast<int>(*port);
  }
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // Trailing slashes are gone by now, so a path of "/" alone is refused here too. The test also
  // makes reading prefix[0] further down valid.
  if (prefix.empty()) return std::string("the URL needs a topic prefix: mqtt://HOST/PREFIX");
  if (prefix.size() > kTopicPrefixMax)
    return "the topic prefix is longer than " + std::to_string(kTopicPrefixMax) + " bytes";
  // Comes before the checks whose messages quote the prefix, so the text they quote is valid UTF-8
  // without control characters.
  if (auto problem = MqttTextProblem(prefix)) return "the topic prefix " + *problem;
  if (prefix.find_first_of("+#?") != std::string::npos)
    return "the topic prefix '" + prefix + "' holds '+', '#' or '?'";
  if (prefix[0] == '$')
    return "the topic prefix '" + prefix +
           "' starts with '$', which brokers keep for their own topics (they drop such "
           "messages)";
  s.topicPrefix = prefix;
  return s;
}

// Both alternatives are strings, so callers must go by the index: 0 is the password, 1 the error.
// An empty file gives an empty password, not an error.
std::variant<std::string, std::string> ReadPasswordFile(const std::string& path,
                                                        const std::string& label) {
  using Result = std::variant<std::string, std::string>;
  const std::string what = label + " " + path + ": ";
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. Both are then turned down as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Result(std::in_place_index<1>, what + "cannot be opened");
  struct stat st {};
  std::string text;
  std::string problem;
  // Checks the open descriptor, not the path, so the answers are about the same file that is read
  // below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
    problem = "others may read or change it (chmod 600 " + path + ")";
  } else if (st.st_size > kPasswordFileMax) {
    problem = "larger than 64 KiB";
  } else {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!problem.empty()) return Result(std::in_place_index<1>, what + problem);
  // Only the first line counts: "secret\r\nnote" gives "secret". Without a newline, find returns
  // npos and the whole text is kept.
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return Result(std::in_place_index<0>, text);
}

// Gives the path only if something exists there. An empty result means that no credential was
// passed, so callers can go on to another source.
std::string CredentialFile() {
  const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
  if (!folder || !*folder) return {};
  const std::string path = std::string(folder) + "/" + kPasswordCredential;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::optional<std::string> PasswordFromEnvironment() {
  const char* env = std::getenv(kPasswordVariable);
  // A variable set to nothing counts as not set.
  if (!env || !*env) return std::nullopt;
  return std::string(env);
}

std::string PublishSettings::BrokerText() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port) + "/" + topicPrefix;
}

// Returns the end of a sentence, such as "is not valid UTF-8", for the caller to put its subject
// before. Empty text has no problem.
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
    if (length == 0 || static_cast<std::size_t>(end - p) < length)
      return std::string("is not valid UTF-8");
    // The shift gives the lead byte's payload mask: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    // For C3 A9 the code is 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return std::string("is not valid UTF-8");
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Indexed by length. A code below its entry was written with more bytes than it needs, as C0
    // 80 is for 0.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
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
  // A slash would split the name into two topic levels, and '+' and '#' are MQTT's wildcards.
  if (name.find_first_of("/+#") != std::string::npos) return std::string("holds '/', '+' or '#'");
  return std::nullopt;
}

std::string DefaultClientId(const std::string& hostName, const std::string& readerId) {
  // The cut may split a UTF-8 character, but the loop turns every byte outside printable ASCII
  // into '_', so no broken sequence is left. "shop floor#1" becomes "shop_floor_1".
  std::string host = hostName.substr(0, 64);
  for (char& ch : host) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x21 || u > 0x7E || ch == '/' || ch == '+' || ch == '#') ch = '_';
  }
  return "uhfctl-" + (host.empty() ? std::string("host") : host) + "-" + readerId;
}

std::string DefaultReaderId(const std::string& port, unsigned address) {
  // "/dev/ttyUSB0" with address 1 gives "ttyUSB0-1". A port without a separator is used whole,
  // because npos + 1 is 0. After the loop the name is plain ASCII, so the later resize cannot
  // split a character.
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

}  // namespace cli
