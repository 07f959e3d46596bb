// SPDX-License-Identifier: Apache-2.0
#include "cli/publish_options.h"

namespace cli {

// Declares the publishing options on an app and binds each to the PublishOptions passed in, so
// that parsing writes the values straight into it. The --publish option is made first, and the
// others are collected in one list as they are declared, then tied to it in a single pass at the
// end. Value checks come from PublishOptionCheck, which decides per build what is accepted. The
// bindings hold references into o, so o must stay in place until the line has been parsed.
CLI::Option* DeclarePublishOptions(CommandTable& t, CLI::App& app, PublishOptions& o) {
  publish::Settings& s = o.settings;
  auto* publish = t.Text(app, "--publish", o.broker, "mqtt://HOST[:PORT]/PREFIX",
                         "(or mqtts://): each round to the broker instead of\n"
                         "stdout, as PREFIX/READER/reads, arrivals and departures\n"
                         "as PREFIX/READER/events, the reader's state (retained)\n"
                         "as PREFIX/READER/status",
                         PublishOptionCheck(PublishOption::Broker));
  std::vector<CLI::Option*> options;
  // For settings that are plain strings: the callback runs only when the option is given, so
  // whatever the setting held before parsing stays as its default. The callback refers to the
  // setting itself, not to this lambda's parameter, and so remains valid after the lambda returns.
  auto text = [&](const char* name, std::string& value, const char* valueName, const char* help,
                  PublishOption check) {
    CLI::Option* opt = app.add_option_function<std::string>(
        name, [&value](const std::string& v) { value = v; }, help);
    // A repeated option takes its last value, "--cert a --cert b" giving b, where CLI11 would
    // otherwise report an error.
    opt->type_name(valueName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    t.Check(opt, PublishOptionCheck(check));
    options.push_back(opt);
  };
  // The user and the password file stay std::optional, so a later step can tell an option not
  // given from one given.
  auto optional = [&](const char* name, std::optional<std::string>& value, const char* valueName,
                      const char* help, PublishOption check) {
    options.push_back(t.Text(app, name, value, valueName, help, PublishOptionCheck(check)));
  };
  text("--reader-id", s.readerId, "NAME", "READER (default: the port's base name and the address)",
       PublishOption::ReaderId);
  text("--client-id", s.clientId, "ID", "the MQTT client id (default: uhfctl-HOSTNAME-READER)",
       PublishOption::ClientId);
  optional("--mqtt-user", o.user, "NAME",
           "the broker user; the password only from\n"
           "$UHFCTL_MQTT_PASSWORD or --mqtt-password-file",
           PublishOption::User);
  optional("--mqtt-password-file", o.passwordFile, "FILE", "the broker password's file (mode 600)",
           PublishOption::PasswordFile);
  text("--ca-file", s.caFile, "FILE", "TLS (mqtts://): the CA to check the broker against",
       PublishOption::TlsFile);
  text("--cert", s.certFile, "FILE", "TLS: a client certificate, with --key",
       PublishOption::TlsFile);
  text("--key", s.keyFile, "FILE", "TLS: the client certificate's key", PublishOption::TlsFile);
  // The option arrives with the range t.Number gave it; this adds the per-build check and the list
  // entry that ties it to --publish.
  auto number = [&](CLI::Option* opt) {
    t.Check(opt, PublishOptionCheck(PublishOption::Number));
    options.push_back(opt);
  };
  auto* qos = t.Number(app, "--qos", s.qos, 0, 2, "0|1|2", "0, 1 or 2", "(default 1)");
  t.Suggest(qos, {"0", "1", "2"});
  number(qos);
  number(t.Number(app, "--queue", s.queueRounds, 1, 10000000, "ROUNDS", "1 to 10000000 rounds",
                  "rounds kept while the broker is away (default 10000)"));
  number(t.Number(app, "--queue-bytes", s.queueBytes, 100000, 4000000000LL, "BYTES",
                  "100000 to 4000000000",
                  "... and at most so many bytes (default 100000000);\n"
                  "when full, the oldest are dropped and counted"));
  number(t.Number(app, "--depart-after", s.departAfter, 1, 86400000, "MS", "1 to 86400000 ms",
                  "a tag departs when not read for MS (default 3000)"));
  // An option missing from the list would not be tied to --publish, so a new one has to go through
  // text, optional or number.
  for (CLI::Option* opt : options) t.GoesWith(opt, publish);
  return publish;
}

}  // namespace cli
