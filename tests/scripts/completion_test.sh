#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of uhfctl, sourced as bash-completion would: a command
# from its first letters, a params verb, a bank name, an option, a port.
# Usage: completion_test.sh COMPLETION_FILE UHFCTL_DIR
set -euo pipefail
source "$1"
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
expect "params" uhfctl par
expect "defaults" uhfctl params def
expect "tid" uhfctl --port sim read ti
expect "--unique" uhfctl inventory --uni
expect "--verify" uhfctl write-epc --veri
expect "--any-tag" uhfctl write-epc --any
expect "--no-header" uhfctl inventory --no-h
[[ " $(complete_line uhfctl -p s) " == *" sim "* ]] || { echo "no port 'sim' after -p" >&2; exit 1; }
echo "completion ok"
