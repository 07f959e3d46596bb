#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of uhfctl, sourced as bash-completion would and run
# word by word: commands, verbs, options (a command's own and the global
# ones), option values in both "--opt VALUE" and "--opt=VALUE" forms, bank
# names and parameter fields in their places only, and the ports.
# Usage: completion_test.sh COMPLETION_DIR UHFCTL_DIR
set -euo pipefail
source "$1/uhfctl.bash"
export PATH="$2:$PATH"

complete_line() {  # complete_line WORD...: the candidates for the last word
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _uhfctl
  echo "${COMPREPLY[*]}"
}
expect() {  # expect WANT WORD...
  local want=$1 got
  shift
  got=$(complete_line "$@")
  if [[ $got != "$want" ]]; then
    echo "completing '$*': got '$got', want '$want'" >&2
    exit 1
  fi
}
# Commands, verbs and options.
expect "params" uhfctl par
expect "defaults" uhfctl params def
expect "--unique" uhfctl inventory --uni
expect "--verify" uhfctl write-epc --veri
expect "--any-tag" uhfctl write-epc --any
expect "--no-header" uhfctl inventory --no-h
expect "--save" uhfctl params defaults --sa
expect "--timeout" uhfctl inventory --ti
expect "" uhfctl identify --uni
# Bank names as BANK only; after a global option's value and a flag too.
expect "tid" uhfctl --port sim read ti
expect "reserved epc tid user" uhfctl read --json ""
expect "" uhfctl read tid ""
expect "" uhfctl write user 0 ""
# Parameter fields after params set, each of them again.
expect "power=" uhfctl params set pow
expect "buzzer=" uhfctl params set power=20 buz
expect "" uhfctl params get ""
# Values: a set of words, in both forms; bash splits at '='.
expect "sgtin-96 sgtin-198" uhfctl encode --scheme sg
expect "grai-96 grai-170" uhfctl encode --scheme = gr
expect "0 1 2" uhfctl inventory --qos =
expect "--scheme=giai-96 --scheme=giai-202" uhfctl encode --scheme=gi
expect "" uhfctl inventory --interval ""
# A value is not taken for the command: the command is still to come.
expect "identify" uhfctl -t 500 iden
# The ports: each once, and none that is not there.
ports=$(complete_line uhfctl -p "")
[[ " $ports " == *" sim "* ]] || { echo "no port 'sim' after -p: '$ports'" >&2; exit 1; }
duplicates=$(tr ' ' '\n' <<<"$ports" | sort | uniq -d)
[[ -z $duplicates ]] || { echo "ports offered twice: $duplicates" >&2; exit 1; }
while IFS=$'\t' read -r name _ note; do
  if [[ $note == "no such device" && " $ports " == *" $name "* ]]; then
    echo "port $name offered, but nothing is behind it" >&2
    exit 1
  fi
done < <(uhfctl ports)
expect "--port=sim" uhfctl --port=si
echo "completion ok"
