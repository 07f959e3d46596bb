#include "cli/command_line.h"

#include "cli/commands_gs1.h"
#include "cli/hex.h"

namespace cli {

namespace {

const std::vector<OptionSyntax> kGlobalOptions = {
    {"--port", true},   {"--address", true},         {"--timeout", true},
    {"--trace", false}, {"--reveal-secrets", false}, {"--quiet", false},
    {"--help", false},  {"--version", false},
};

const OptionSyntax* FindOption(const std::vector<OptionSyntax>& table, std::string_view name) {
  for (const auto& o : table)
    if (o.name == name) return &o;
  return nullptr;
}

constexpr std::string_view kGlobalHelp =
    "Global options (before or after the command):\n"
    "  --port NAME        COMn, a device path, sim, tcp://HOST:PORT or\n"
    "                     rfc2217://HOST:PORT (default: $UHFCTL_PORT, else COM1)\n"
    "  --address N        the reader's bus address (else it is identified first)\n"
    "  --timeout MS       how long to wait for each reply (default 2000)\n"
    "  --trace            every frame on stderr\n"
    "  --reveal-secrets   show the password in traces and parameters\n"
    "  --quiet            no notes or summaries on stderr, errors only\n"
    "  --help             this text, or the command's own with a command\n"
    "  --version          the program's version\n";

}  // namespace

namespace {

std::vector<CommandSyntax> WithGs1Commands(std::vector<CommandSyntax> commands) {
  for (auto& c : Gs1Commands()) commands.push_back(std::move(c));
  return commands;
}

}  // namespace

const std::vector<CommandSyntax>& Commands() {
  static const std::vector<CommandSyntax> commands = WithGs1Commands({
      {"ports",
       "ports",
       "list the ports that can be opened",
       "Columns, tab-separated: name to pass to --port, what it opens, what it is.\n"
       "The network readers the window remembers come last.\n",
       {},
       0,
       0},
      {"identify",
       "identify",
       "show the reader's version and bus address",
       "Output: 'version TEXT' and 'address N' lines.\n",
       {},
       0,
       0},
      {"params get",
       "params get [--json]",
       "show the parameter block",
       "Output: one NAME=VALUE line per field (the syntax 'params set' takes),\n"
       "or one JSON object with --json. The password only with --reveal-secrets.\n",
       {{"--json"}},
       0,
       0},
      {"params set",
       "params set KEY=VALUE... | params set FILE | params set -",
       "change parameter fields, then read them back",
       "Fields not named keep the reader's values. FILE (or - for stdin) holds a\n"
       "JSON object of the same names as 'params get --json' prints, at most\n"
       "64 KiB. Fields the reader did not take are reported and the exit status\n"
       "is 6. antennas=none switches every antenna off; a channel byte past\n"
       "960 MHz, as 'params get' shows it, is byte:N.\n"
       "Fields: power, frequency_mode, fixed_channel_mhz, hop_channels_mhz,\n"
       "work_mode, read_interval_ms, trigger, output, wiegand_start_byte,\n"
       "wiegand_interval_10ms, wiegand_pulse_width_10us,\n"
       "wiegand_pulse_period_100us, antennas, reader_type, anti_collision_s,\n"
       "buzzer, encryption, password.\n",
       {},
       1,
       -1},
      {"params defaults",
       "params defaults [--save] [--json]",
       "show the factory defaults, or write them to the reader",
       "The encryption switch and password are not part of the defaults: --save\n"
       "keeps the reader's own, and reads every field back.\n",
       {{"--save"}, {"--json"}},
       0,
       0},
      {"epc",
       "epc [--decode]",
       "read the EPC of the single tag in the field",
       "Output: 24 hexadecimal digits; --decode adds its GS1 identity as\n"
       "'uhfctl decode' shows it.\n",
       {{"--decode"}},
       0,
       0},
      {"read",
       "read BANK WORDADDR COUNT",
       "read COUNT words of a tag memory bank",
       "BANK: reserved, epc, tid, user (or 0-3). COUNT: 1 to 120 words.\n"
       "Output: the bytes as hexadecimal digits.\n",
       {},
       3,
       3},
      {"write",
       "write BANK WORDADDR HEXDATA [--verify]",
       "write words into a tag memory bank",
       "HEXDATA: whole words, e.g. 0A0B or '0A 0B' (at most 90 bytes).\n"
       "--verify reads the words back; a difference exits with 6.\n",
       {{"--verify"}},
       3,
       3},
      {"write-epc",
       "write-epc EPC [--verify]",
       "write a new EPC (12 bytes) to the tag",
       "--verify reads the EPC back; a difference exits with 6.\n",
       {{"--verify"}},
       1,
       1},
      {"inventory",
       "inventory [--once|--watch] [--interval MS] [--rounds N] [--unique] [--csv|--json]\n"
       "                        [--publish mqtt://HOST[:PORT]/PREFIX [publish options]]",
       "list the tags the reader sees",
       "--once (default) asks once; --watch asks every --interval MS (default 500)\n"
       "until Ctrl-C or --rounds N rounds, then prints a summary on stderr.\n"
       "Lines: 'TIME EPC EXTRA' (TIME in UTC, EXTRA the byte the reader adds after\n"
       "the EPC); --csv: time,epc,extra,uri; --json: one object per line.\n"
       "--unique: one row per EPC at the end instead: EPC COUNT FIRST_SEEN LAST_SEEN URI.\n"
       "URI: the EPC's GS1 pure identity (or its raw form), as 'uhfctl decode' shows.\n"
       "--publish mqtt://HOST[:PORT]/PREFIX (or mqtts://): each round to the broker\n"
       "instead of stdout, as PREFIX/READER/reads, arrivals and departures as\n"
       "PREFIX/READER/events, the reader's state (retained) as PREFIX/READER/status.\n"
       "  --reader-id NAME     READER (default: the port's base name and the address)\n"
       "  --client-id ID       the MQTT client id (default: uhfctl-READER)\n"
       "  --mqtt-user NAME     the broker user; the password only from\n"
       "                       $UHFCTL_MQTT_PASSWORD or --mqtt-password-file FILE (mode 600)\n"
       "  --ca-file, --cert, --key FILE   TLS (mqtts://): the CA, a client certificate\n"
       "  --qos 0|1|2          (default 1)\n"
       "  --queue ROUNDS       rounds kept while the broker is away (default 10000);\n"
       "                       when full, the oldest is dropped and counted\n"
       "  --depart-after MS    a tag departs when not read for MS (default 3000)\n",
       {{"--once"},
        {"--watch"},
        {"--interval", true},
        {"--rounds", true},
        {"--unique"},
        {"--csv"},
        {"--json"},
        // inventory --publish (cli/publish/)
        {"--publish", true},
        {"--reader-id", true},
        {"--client-id", true},
        {"--mqtt-user", true},
        {"--mqtt-password-file", true},
        {"--ca-file", true},
        {"--cert", true},
        {"--key", true},
        {"--qos", true},
        {"--queue", true},
        {"--depart-after", true}},
       0,
       0},
      {"encode",
       "encode --from N --template PATTERN [--verify] [--count K] [--interval MS]\n"
       "       uhfctl [OPTIONS] encode --sgtin GTIN14|--sscc DIGITS|--grai GRAI|--giai DIGITS\n"
       "              --prefix-digits N --filter F --from SERIAL [--scheme NAME]\n"
       "              [--verify] [--count K] [--interval MS]",
       "write numbered EPCs to one tag after another",
       "PATTERN: 24 characters, hexadecimal digits and one counter field of 'n'\n"
       "(decimal digits) or 'x' (hexadecimal), e.g. E2801160000000000000nnnn.\n"
       "Place one tag at a time: each new tag gets the next number, from N on; a tag\n"
       "that already has the pattern's form is left alone, and no number is ever\n"
       "written twice. Output: 'NUMBER EPC' per tag. Stops after K tags, on Ctrl-C,\n"
       "or on a failure (--verify: a tag that does not read back exits with 6;\n"
       "output that cannot be written exits with 1, naming the last number).\n"
       "The next unused number is reported at the end.\n"
       "With a GS1 key the EPCs are GS1 encodings, the number the serial:\n"
       "  --sgtin GTIN-14 (serial: --from on), --grai GRAI without serial,\n"
       "  --sscc the extension digit and company prefix (serial reference: --from\n"
       "  on, zero-padded), --giai the company prefix and any fixed start of the\n"
       "  asset reference (the number appended).\n"
       "--prefix-digits: the company prefix's length (6 to 12); --filter: 0 to 7;\n"
       "--scheme: sgtin-198, grai-170 or giai-202 for serials the 96-bit schemes\n"
       "cannot hold (a leading zero keeps the serial's width). Output: 'NUMBER EPC URI'.\n",
       {{"--from", true},
        {"--template", true},
        {"--sgtin", true},
        {"--sscc", true},
        {"--grai", true},
        {"--giai", true},
        {"--prefix-digits", true},
        {"--filter", true},
        {"--scheme", true},
        {"--verify"},
        {"--count", true},
        {"--interval", true}},
       0,
       0},
      {"set-address",
       "set-address NEW",
       "give the reader a new bus address (0 to 65535)",
       "The new address is read back by identifying the reader.\n",
       {},
       1,
       1},
      {"encrypt", "encrypt", "send the card-encryption command", "", {}, 0, 0},
  });
  return commands;
}

const CommandSyntax* FindCommand(std::string_view name) {
  for (const auto& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

std::string GeneralHelp() {
  std::string text = "Usage: uhfctl [OPTIONS] COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& c : Commands()) {
    std::string name(c.name);
    name.resize(18, ' ');
    text += "  " + name + std::string(c.summary) + "\n";
  }
  text += "\n" + std::string(kGlobalHelp);
  text +=
      "\nExit status: 0 ok, 2 usage, 3 port cannot be opened, 4 no reply,\n"
      "5 reader refused, 6 verify mismatch, 130 interrupted.\n";
  return text;
}

std::string CommandHelp(const CommandSyntax& c) {
  return "Usage: uhfctl [OPTIONS] " + std::string(c.synopsis) + "\n" + std::string(c.summary) +
         ".\n\n" + std::string(c.details) + (c.details.empty() ? "" : "\n") +
         std::string(kGlobalHelp);
}

std::variant<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                        const std::string& defaultPort) {
  CommandLine line;
  line.global.port = defaultPort.empty() ? "COM1" : defaultPort;
  const CommandSyntax* syntax = nullptr;
  bool params = false;  // "params" seen, its verb not yet
  bool onlyArguments = false;
  std::string address, timeout;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool isOption = !onlyArguments && a.size() > 1 && a[0] == '-' && a != "-";
    if (!isOption) {
      if (syntax) {
        line.arguments.push_back(a);
      } else if (params) {
        line.command = "params " + a;
        syntax = FindCommand(line.command);
        if (!syntax) return "unknown params command '" + a + "' (get, set or defaults)";
      } else if (a == "params") {
        params = true;
      } else if (a == "help" && !line.help) {
        line.help = true;
      } else {
        syntax = FindCommand(a);
        if (!syntax) return "unknown command '" + a + "' (see uhfctl --help)";
        line.command = a;
      }
      continue;
    }
    if (a == "--") {
      onlyArguments = true;
      continue;
    }
    if (a == "-h") {
      line.help = true;
      continue;
    }
    const auto eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const OptionSyntax* option = FindOption(kGlobalOptions, name);
    const bool global = option != nullptr;
    if (!option && syntax) option = FindOption(syntax->options, name);
    if (!option) {
      return syntax ? "unknown option '" + name + "' for " + std::string(syntax->name)
                    : "unknown option '" + name + "'";
    }
    std::string value;
    if (option->takesValue) {
      if (eq != std::string::npos)
        value = a.substr(eq + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return "option " + name + " needs a value";
    } else if (eq != std::string::npos) {
      return "option " + name + " takes no value";
    }
    if (!global) {
      if (line.options.count(name)) return "option " + name + " given twice";
      line.options[name] = value;
    } else if (name == "--port") {
      if (value.empty()) return "--port needs a name";
      line.global.port = value;
    } else if (name == "--address") {
      address = value;
      const auto n = ParseInteger(value, 0, 0xFFFF);
      if (!n) return "--address: expected 0 to 65535, got '" + value + "'";
      line.global.address = static_cast<std::uint16_t>(*n);
    } else if (name == "--timeout") {
      const auto n = ParseInteger(value, 1, 600000);
      if (!n) return "--timeout: expected 1 to 600000 ms, got '" + value + "'";
      line.global.timeoutMs = static_cast<int>(*n);
    } else if (name == "--trace") {
      line.global.trace = true;
    } else if (name == "--reveal-secrets") {
      line.global.revealSecrets = true;
    } else if (name == "--quiet") {
      line.global.quiet = true;
    } else if (name == "--help") {
      line.help = true;
    } else if (name == "--version") {
      line.version = true;
    }
  }
  if (params && !syntax) {
    if (line.help) return line;
    return std::string("params needs get, set or defaults");
  }
  if (line.help || line.version) return line;
  if (!syntax) return std::string("no command given (see uhfctl --help)");
  const int n = static_cast<int>(line.arguments.size());
  if (n < syntax->minArguments || (syntax->maxArguments >= 0 && n > syntax->maxArguments)) {
    return std::string(n < syntax->minArguments ? "missing arguments" : "too many arguments") +
           ": uhfctl " + std::string(syntax->synopsis);
  }
  return line;
}

}  // namespace cli
