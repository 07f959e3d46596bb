// SPDX-License-Identifier: Apache-2.0
#include "cli/publish_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/hex.h"
#include "publish/publish_settings.h"

namespace cli {

using publish::kReaderIdMax;
using publish::MqttTextProblem;
using publish::TopicLevelProblem;

namespace {

constexpr std::array<const char*, 11> kNeedPublish = {
    "--reader-id", "--client-id", "--mqtt-user", "--mqtt-password-file", "--ca-file",     "--cert",
    "--key",       "--qos",       "--queue",     "--queue-bytes",        "--depart-after"};
constexpr std::size_t kMqttStringMax = 65535;
// The longest topic is PREFIX/READER/events (or /status): all of it fits
// in an MQTT string.
constexpr std::size_t kTopicPrefixMax = kMqttStringMax - 1 - kReaderIdMax - 7;
constexpr off_t kPasswordFileMax = 64 * 1024;
constexpr char kPasswordVariable[] = "UHFCTL_MQTT_PASSWORD";
constexpr char kPasswordCredential[] = "mqtt-password";

// The broker URL's parts; an error message when it is not one.
std::variant<publish::Settings, std::string> ParseUrl(const std::string& url) {
  publish::Settings s;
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
  if (prefix.size() > kTopicPrefixMax)
    return "--publish: the topic prefix is longer than " + std::to_string(kTopicPrefixMax) +
           " bytes";
  if (auto problem = MqttTextProblem(prefix)) return "--publish: the topic prefix " + *problem;
  if (prefix.find_first_of("+#?") != std::string::npos)
    return "--publish: the topic prefix '" + prefix + "' holds '+', '#' or '?'";
  if (prefix[0] == '$')
    return "--publish: the topic prefix '" + prefix +
           "' starts with '$', which brokers keep for their own topics (they drop such "
           "messages)";
  s.topicPrefix = prefix;
  return s;
}

// The first line of a file only its owner may read; an error message otherwise.
std::variant<std::string, std::string> ReadPasswordFile(const std::string& path,
                                                        const std::string& label) {
  using Result = std::variant<std::string, std::string>;
  const std::string what = label + " " + path + ": ";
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

// The password systemd hands over (LoadCredential=mqtt-password:...), when
// there is one: $CREDENTIALS_DIRECTORY/mqtt-password.
std::string CredentialFile() {
  const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
  if (!folder || !*folder) return {};
  const std::string path = std::string(folder) + "/" + kPasswordCredential;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

}  // namespace

std::variant<std::optional<publish::Settings>, std::string> ParsePublishSettings(
    const CommandLine& line) {
  using Result = std::variant<std::optional<publish::Settings>, std::string>;
  const std::string* url = line.Value("--publish");
  if (!url) {
    for (const char* o : kNeedPublish)
      if (line.Has(o)) return Result(std::string("inventory: ") + o + " goes with --publish");
    return Result(std::optional<publish::Settings>());
  }
  auto parsed = ParseUrl(*url);
  if (auto* error = std::get_if<std::string>(&parsed)) return Result(*error);
  publish::Settings s = std::get<publish::Settings>(parsed);

  if (const auto* v = line.Value("--reader-id")) {
    if (auto problem = TopicLevelProblem(*v)) return Result("--reader-id " + *problem);
    s.readerId = *v;
  }
  if (const auto* v = line.Value("--client-id")) {
    if (v->empty()) return Result(std::string("--client-id is empty"));
    if (v->size() > kMqttStringMax)
      return Result(std::string("--client-id is longer than 65535 bytes"));
    if (auto problem = MqttTextProblem(*v)) return Result("--client-id " + *problem);
    s.clientId = *v;
  }
  if (const auto* v = line.Value("--mqtt-user")) {
    if (!s.user.empty()) return Result(std::string("--mqtt-user: the URL names a user already"));
    if (v->empty()) return Result(std::string("--mqtt-user is empty"));
    s.user = *v;
  }
  const std::string credential = CredentialFile();
  if (const auto* v = line.Value("--mqtt-password-file")) {
    auto read = ReadPasswordFile(*v, "--mqtt-password-file");
    if (read.index() == 1) return Result(std::get<1>(read));
    s.password = std::get<0>(read);
  } else if (!credential.empty()) {
    auto read = ReadPasswordFile(credential, "the service's credential");
    if (read.index() == 1) return Result(std::get<1>(read));
    s.password = std::get<0>(read);
  } else if (const char* env = std::getenv(kPasswordVariable); env && *env) {
    s.password = env;
  }
  if (auto problem = MqttTextProblem(s.user)) return Result("the broker user name " + *problem);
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
  if (const auto* v = line.Value("--queue-bytes")) {
    const auto n = ParseInteger(*v, 100000, 4000000000);
    if (!n) return Result("--queue-bytes must be 100000 to 4000000000, got '" + *v + "'");
    s.queueBytes = static_cast<std::size_t>(*n);
  }
  if (const auto* v = line.Value("--depart-after")) {
    const auto n = ParseInteger(*v, 1, 86400000);
    if (!n) return Result("--depart-after must be 1 to 86400000 ms, got '" + *v + "'");
    s.departAfter = std::chrono::milliseconds(*n);
  }
  return Result(std::optional<publish::Settings>(std::move(s)));
}

}  // namespace cli
