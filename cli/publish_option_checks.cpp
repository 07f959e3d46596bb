// SPDX-License-Identifier: Apache-2.0
// The publishing options' checks in a build with the MQTT library.
#include <unistd.h>

#include "cli/publish_options.h"

namespace cli {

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
    case PublishOption::User:
      return [](const std::string& v) -> Why {
        if (v.empty()) return std::string("is empty");
        return std::nullopt;
      };
    case PublishOption::TlsFile:
      return [](const std::string& v) -> Why {
        if (v.empty() || ::access(v.c_str(), R_OK) != 0) return v + ": cannot be read";
        return std::nullopt;
      };
    case PublishOption::PasswordFile:
    case PublishOption::Number: break;  // read once the line is parsed; a range
  }
  return [](const std::string&) { return Why(); };
}

std::optional<std::string> CompletePublishSettings(const PublishOptions& given,
                                                   PublishSettings* settings) {
  auto parsed = ParseBrokerUrl(*given.broker);
  PublishSettings& s = *settings;
  {
    const PublishSettings& url = std::get<PublishSettings>(parsed);
    s.tls = url.tls;
    s.host = url.host;
    s.port = url.port;
    s.topicPrefix = url.topicPrefix;
    s.user = url.user;
  }
  if (given.user) {
    if (!s.user.empty()) return std::string("--mqtt-user: the URL names a user already");
    s.user = *given.user;
  }
  const std::string credential = CredentialFile();
  if (given.passwordFile || !credential.empty()) {
    auto read = given.passwordFile ? ReadPasswordFile(*given.passwordFile, "--mqtt-password-file")
                                   : ReadPasswordFile(credential, "the service's credential");
    if (read.index() == 1) return std::get<1>(read);
    s.password = std::get<0>(read);
  } else {
    s.password = PasswordFromEnvironment();
  }
  if (auto problem = MqttTextProblem(s.user)) return "the broker user name " + *problem;
  if (s.password && s.user.empty())
    return std::string("a broker password needs a user name (--mqtt-user)");
  for (const auto& [option, file] :
       {std::pair{"--ca-file", &s.caFile}, std::pair{"--cert", &s.certFile},
        std::pair{"--key", &s.keyFile}})
    if (!file->empty() && !s.tls) return std::string(option) + " goes with an mqtts:// URL";
  if (s.certFile.empty() != s.keyFile.empty()) return std::string("--cert and --key go together");
  return std::nullopt;
}

}  // namespace cli
