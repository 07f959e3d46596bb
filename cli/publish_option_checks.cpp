// SPDX-License-Identifier: Apache-2.0
// The publishing options' checks in a build with the MQTT library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/hex.h"
#include "cli/publish_options.h"

namespace cli {

using publish::MqttTextProblem;
using publish::TopicLevelProblem;

using publish::kReaderIdMax;

namespace {

// The longest topic is PREFIX/READER/events (or /status): all of it fits
// in an MQTT string.
constexpr std::size_t kTopicPrefixMax = kMqttStringMax - 1 - kReaderIdMax - 7;
// Tested against the size from fstat before anything is read, so an oversized file is turned away
// unread.
constexpr off_t kPasswordFileMax = 64 * 1024;
// Read only when neither a password file nor a service credential is there.
constexpr char kPasswordVariable[] = "UHFCTL_MQTT_PASSWORD";
// The file name looked for inside the folder that CREDENTIALS_DIRECTORY names.
constexpr char kPasswordCredential[] = "mqtt-password";

}  // namespace

// Used twice: PublishOptionCheck runs it for its error text alone, and CompletePublishSettings
// runs it again for the values. It reads nothing but its argument, so both runs agree.
std::variant<publish::Settings, std::string> ParseBrokerUrl(const std::string& url) {
  publish::Settings s;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    // The scheme alone decides on TLS and the default port; a port in the URL replaces the number
    // but leaves TLS as it is.
    s.tls = true;
    s.port = 8883;
  } else {
    return std::string("expected mqtt://HOST[:PORT]/TOPIC_PREFIX or mqtts://...");
  }
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  std::string prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    const std::string userInfo = authority.substr(0, at);
    // Any colon before the '@' counts as a password, so "bob:pw@host" is refused while "bob@host"
    // passes.
    if (userInfo.find(':') != std::string::npos)
      return std::string(
          "a password in the URL is refused (every user can read a command line); "
          "give it in UHFCTL_MQTT_PASSWORD or --mqtt-password-file");
    s.user = userInfo;
    authority = authority.substr(at + 1);
  }
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {  // [::1]:1883
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::string("no ']' after the IPv6 address");
    s.host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::string("expected ':PORT' after ']'");
      portText = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    s.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (s.host.empty()) return std::string("the URL names no broker host");
  if (!portText.empty() || authority.find(':') != std::string::npos) {
    const auto port = ParseInteger(portText, 1, 65535);
    // Hexadecimal is refused by its prefix, whatever number it would stand for.
    if (!port || portText.rfind("0x", 0) == 0)
      return "the port must be 1 to 65535, got '" + portText + "'";
    s.port = static_cast<int>(*port);
  }
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (prefix.empty()) return std::string("the URL needs a topic prefix: mqtt://HOST/PREFIX");
  if (prefix.size() > kTopicPrefixMax)
    return "the topic prefix is longer than " + std::to_string(kTopicPrefixMax) + " bytes";
  if (auto problem = MqttTextProblem(prefix)) return "the topic prefix " + *problem;
  if (prefix.find_first_of("+#?") != std::string::npos)
    return "the topic prefix '" + prefix + "' holds '+', '#' or '?'";
  // Only the first character matters here: "$a/b" is refused, "a/$b" is not.
  if (prefix[0] == '$')
    return "the topic prefix '" + prefix +
           "' starts with '$', which brokers keep for their own topics (they drop such "
           "messages)";
  s.topicPrefix = prefix;
  return s;
}

// The label opens every error text, so the user can tell whether the option's file or the
// service's credential was at fault.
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
    // A failed fstat ends here as well, so the mode and size are looked at only when they were
    // filled in.
    problem = "not a regular file";
  } else if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
    // Any read or write bit for group or others is enough: mode 0600 passes, 0640 does not.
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

std::string CredentialFile() {
  const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
  // An empty variable is treated like a missing one; otherwise the path would start at the root
  // folder.
  if (!folder || !*folder) return {};
  const std::string path = std::string(folder) + "/" + kPasswordCredential;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::optional<std::string> PasswordFromEnvironment() {
  const char* env = std::getenv(kPasswordVariable);
  if (!env || !*env) return std::nullopt;
  return std::string(env);
}

// Returns a function that checks one option's value: nullopt accepts it, a text says what is
// wrong. These checks see a single value, so rules that join several options are left to
// CompletePublishSettings.
ValueCheck PublishOptionCheck(PublishOption option) {
  using Why = std::optional<std::string>;
  switch (option) {
    case PublishOption::Broker:
      return [](const std::string& url) -> Why {
        auto parsed = ParseBrokerUrl(url);
        if (auto* error = std::get_if<std::string>(&parsed)) return ": " + *error;
        return std::nullopt;
      };
    case PublishOption::ReaderId: return [](const std::string& v) { return TopicLevelProblem(v); };
    case PublishOption::ClientId:
      return [](const std::string& v) -> Why {
        if (v.empty()) return std::string("is empty");
        if (v.size() > kMqttStringMax) return std::string("is longer than 65535 bytes");
        return MqttTextProblem(v);
      };
    // Only emptiness is tested here. The characters are checked in CompletePublishSettings, which
    // covers a user named in the URL as well.
    case PublishOption::User:
      return [](const std::string& v) -> Why {
        if (v.empty()) return std::string("is empty");
        return std::nullopt;
      };
    case PublishOption::TlsFile:
      return [](const std::string& v) -> Why {
        // An empty path has to be refused, since empty means "not given" in the settings.
        if (v.empty() || ::access(v.c_str(), R_OK) != 0) return v + ": cannot be read";
        return std::nullopt;
      };
    case PublishOption::PasswordFile:
    case PublishOption::Number: break;  // read once the line is parsed; a range
  }
  // Accepts everything, for the options that left the switch with break.
  return [](const std::string&) { return Why(); };
}

// Expects given.broker to be set and to have passed the Broker check: a URL that does not parse
// makes std::get throw. Returns nullopt on success; after an error *settings may be partly filled.
std::optional<std::string> CompletePublishSettings(const PublishOptions& given,
                                                   publish::Settings* settings) {
  auto parsed = ParseBrokerUrl(*given.broker);
  publish::Settings& s = *settings;
  {
    // Copies only what the URL can carry, so the certificate files and other fields already in
    // *settings survive.
    const publish::Settings& url = std::get<publish::Settings>(parsed);
    s.tls = url.tls;
    s.host = url.host;
    s.port = url.port;
    s.topicPrefix = url.topicPrefix;
    s.user = url.user;
  }
  if (given.user) {
    // Two user names are refused even when they are equal, so neither silently wins.
    if (!s.user.empty()) return std::string("--mqtt-user: the URL names a user already");
    s.user = *given.user;
  }
  const std::string credential = CredentialFile();
  // The option's file comes first, then the service's credential, then the environment. A source
  // that is present but unusable is an error and does not fall through to the next.
  if (given.passwordFile || !credential.empty()) {
    auto read = given.passwordFile ? ReadPasswordFile(*given.passwordFile, "--mqtt-password-file")
                                   : ReadPasswordFile(credential, "the service's credential");
    if (read.index() == 1) return std::get<1>(read);
    s.password = std::get<0>(read);
  } else {
    s.password = PasswordFromEnvironment();
  }
  if (auto problem = MqttTextProblem(s.user)) return "the broker user name " + *problem;
  // Applies to a password from any of the three sources, so a leftover environment variable is
  // enough to trigger it when no user is named.
  if (s.password && s.user.empty())
    return std::string("a broker password needs a user name (--mqtt-user)");
  // The pairs hold pointers into *settings, and the first file given without TLS is the one
  // reported. Going on would leave the user believing that the files protect a plain connection.
  for (const auto& [option, file] :
       {std::pair{"--ca-file", &s.caFile}, std::pair{"--cert", &s.certFile},
        std::pair{"--key", &s.keyFile}})
    if (!file->empty() && !s.tls) return std::string(option) + " goes with an mqtts:// URL";
  // A client certificate is of no use without its private key, nor the key without it; having
  // neither is fine.
  if (s.certFile.empty() != s.keyFile.empty()) return std::string("--cert and --key go together");
  return std::nullopt;
}

}  // namespace cli
