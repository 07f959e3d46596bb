#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The publishing service's command line, as systemd would run it ("$$" is
# a "$" for the shell) with a stand-in uhfctl that prints its arguments:
# the optional settings left out give no empty arguments, and the words of
# MQTT_OPTIONS stay words.
# Usage: service_unit_test.sh UNIT_FILE
set -euo pipefail
unit=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#!/bin/sh\nfor a in "$@"; do printf "[%%s]" "$a"; done\n' > "$tmp/uhfctl"
chmod +x "$tmp/uhfctl"
line=$(sed -n 's/^ExecStart=//p' "$unit")
line=${line//'$$'/'$'}
line=${line//\/usr\/bin\/uhfctl/$tmp\/uhfctl}
run() {  # run WANT NAME=VALUE...: the arguments uhfctl gets from those settings
  local want=$1 got
  shift
  got=$(env -i "$@" bash -c "eval \"\$0\"" "$line")
  if [[ $got != "$want" ]]; then
    echo "settings '$*': uhfctl got '$got', want '$want'" >&2
    exit 1
  fi
}
base="[inventory][--watch][--interval]"
run "[--port][/dev/ttyUSB0]${base}[500][--publish][mqtt://b/s][--reader-id][door 1]" \
  PORT=/dev/ttyUSB0 BROKER=mqtt://b/s "READER_ID=door 1"
run "[--port][tcp://r:4001][--address][7]${base}[200][--publish][mqtt://b/s][--reader-id][d][--qos][0][--mqtt-user][u]" \
  PORT=tcp://r:4001 ADDRESS=7 INTERVAL=200 BROKER=mqtt://b/s READER_ID=d "MQTT_OPTIONS=--qos 0 --mqtt-user u"
echo "service command line: as expected"
