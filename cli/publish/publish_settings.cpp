// SPDX-License-Identifier: Apache-2.0
#include "cli/publish/publish_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/hex.h"

namespace cli {

namespace {

constexpr std::array<const char*, 10> kNeedPublish = {
    "--reader-id", "--client-id", "--mqtt-user", "--mqtt-password-file", "--ca-file", "--cert",
    "--key",       "--qos",       "--queue",     "--depart-after"};
constexpr off_t kPasswordFileMax = 64 * 1024;
constexpr char kPasswordVariable[] = "UHFCTL_MQTT_PASSWORD";

// The broker URL's parts; an error message when it is not one.
std::variant<PublishSettings, std::string> ParseUrl(const std::string& url) {
  PublishSettings s;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    s.tls = true;
    s.port = 8883;
  } else {
    return std::string("--publish: expected mqtt://HOST[:PORT]/TOPIC_PREFIX or mqtts://...");
  }
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    if (userInfo.find(':') != std::string::npos)
      return std::string(
          "--publish: a password in the URL is refused (every user can read a command line); "
          "give it in UHFCTL_MQTT_PASSWORD or --mqtt-password-file");
    s.user = userInfo;
    authority = authority.substr(at + 1);
  }
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {  // [::1]:1883
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::string("--publish: no ']' after the IPv6 address");
    s.host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::string("--publish: expected ':PORT' after ']'");
      portText = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    s.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (s.host.empty()) return std::string("--publish: the URL names no broker host");
  if (!portText.empty() || authority.find(':') != std::string::npos) {
    const auto port = ParseInteger(portText, 1, 65535);
    if (!port || portText.rfind("0x", 0) == 0)
      return "--publish: the port must be 1 to 65535, got '" + portText + "'";
    s.port = static_cast<int>(*port);
  }
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (prefix.empty())
    return std::string("--publish: the URL needs a topic prefix: mqtt://HOST/PREFIX");
  if (prefix.find_first_of("+#?") != std::string::npos || prefix.find('\0') != std::string::npos)
    return "--publish: the topic prefix '" + prefix + "' holds '+', '#' or '?'";
  s.topicPrefix = prefix;
  return s;
}

// The first line of a file only its owner may read; an error message otherwise.
std::variant<std::string, std::string> ReadPasswordFile(const std::string& path) {
  using Result = std::variant<std::string, std::string>;
  const std::string what = "--mqtt-password-file " + path + ": ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Result(std::in_place_index<1>, what + "cannot be opened");
  struct stat st {};
  std::string text;
  std::string problem;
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
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return Result(std::in_place_index<0>, text);
}

}  // namespace

std::string PublishSettings::BrokerText() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(tls ? "mqtts://" : "mqtt://") + (v6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port) + "/" + topicPrefix;
}

std::optional<std::string> TopicLevelProblem(const std::string& name) {
  if (name.empty()) return std::string("is empty");
  if (name.size() > 128) return std::string("is longer than 128 characters");
  for (const char ch : name) {
    if (ch == '/' || ch == '+' || ch == '#') return std::string("holds '/', '+' or '#'");
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
      return std::string("holds a control character");
  }
  return std::nullopt;
}

std::string DefaultReaderId(const std::string& port, unsigned address) {
  std::string base = port.substr(port.find_last_of("/\\") + 1);
  for (char& ch : base) {
    const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
    if (!plain) ch = '_';
  }
  if (base.empty()) base = "reader";
  return base + "-" + std::to_string(address);
}

std::variant<std::optional<PublishSettings>, std::string> ParsePublishSettings(
    const CommandLine& line) {
  using Result = std::variant<std::optional<PublishSettings>, std::string>;
  const std::string* url = line.Value("--publish");
  if (!url) {
    for (const char* o : kNeedPublish)
      if (line.Has(o)) return Result(std::string("inventory: ") + o + " goes with --publish");
    return Result(std::optional<PublishSettings>());
  }
  auto parsed = ParseUrl(*url);
  if (auto* error = std::get_if<std::string>(&parsed)) return Result(*error);
  PublishSettings s = std::get<PublishSettings>(parsed);

  if (const auto* v = line.Value("--reader-id")) {
    if (auto problem = TopicLevelProblem(*v)) return Result("--reader-id " + *problem);
    s.readerId = *v;
  }
  if (const auto* v = line.Value("--client-id")) {
    if (v->empty() || v->size() > 65535) return Result(std::string("--client-id is empty"));
    s.clientId = *v;
  }
  if (const auto* v = line.Value("--mqtt-user")) {
    if (!s.user.empty()) return Result(std::string("--mqtt-user: the URL names a user already"));
    if (v->empty()) return Result(std::string("--mqtt-user is empty"));
    s.user = *v;
  }
  if (const auto* v = line.Value("--mqtt-password-file")) {
    auto read = ReadPasswordFile(*v);
    if (read.index() == 1) return Result(std::get<1>(read));
    s.password = std::get<0>(read);
  } else if (const char* env = std::getenv(kPasswordVariable); env && *env) {
    s.password = env;
  }
  if (s.password && s.user.empty())
    return Result(std::string("a broker password needs a user name (--mqtt-user)"));

  for (const auto& [option, target] :
       {std::pair{"--ca-file", &s.caFile}, std::pair{"--cert", &s.certFile},
        std::pair{"--key", &s.keyFile}}) {
    const auto* v = line.Value(option);
    if (!v) continue;
    if (!s.tls) return Result(std::string(option) + " goes with an mqtts:// URL");
    if (v->empty() || ::access(v->c_str(), R_OK) != 0)
      return Result(std::string(option) + " " + *v + ": cannot be read");
    *target = *v;
  }
  if (s.certFile.empty() != s.keyFile.empty())
    return Result(std::string("--cert and --key go together"));

  if (const auto* v = line.Value("--qos")) {
    const auto n = ParseInteger(*v, 0, 2);
    if (!n) return Result("--qos must be 0, 1 or 2, got '" + *v + "'");
    s.qos = static_cast<int>(*n);
  }
  if (const auto* v = line.Value("--queue")) {
    const auto n = ParseInteger(*v, 1, 10000000);
    if (!n) return Result("--queue must be 1 to 10000000 rounds, got '" + *v + "'");
    s.queueRounds = static_cast<std::size_t>(*n);
  }
  if (const auto* v = line.Value("--depart-after")) {
    const auto n = ParseInteger(*v, 1, 86400000);
    if (!n) return Result("--depart-after must be 1 to 86400000 ms, got '" + *v + "'");
    s.departAfter = std::chrono::milliseconds(*n);
  }
  return Result(std::optional<PublishSettings>(std::move(s)));
}

}  // namespace cli
