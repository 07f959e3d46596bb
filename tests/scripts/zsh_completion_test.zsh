#!/usr/bin/env zsh
# SPDX-License-Identifier: Apache-2.0
# The zsh completion of uhfctl, in a real interactive zsh on a
# pseudo-terminal: each line is typed with a Tab, and every candidate zsh's
# completion system adds is written out and compared.
# Usage: zsh_completion_test.zsh COMPLETION_DIR UHFCTL_DIR
emulate -L zsh
zmodload zsh/zpty

# One interactive zsh for every line: compinit takes a while.
zpty z zsh -f -i
zpty -w z "PROMPT=''; RPROMPT=''"
zpty -w z "fpath=($1 \$fpath); path=($2 \$path); autoload -Uz compinit; compinit -u -D"
# Each compadd writes what it adds between << and >>.
zpty -w z 'compadd() { local -a hits; builtin compadd -O hits "$@"; print -r -- "<<${(j: :)hits}>>"; builtin compadd "$@" }'
zpty -w z "bindkey '^I' complete-word; echo READY"
zpty -r z line '*READY*'
zpty -r z line '*READY*'

candidates() {  # candidates LINE: every candidate offered, sorted, on one line
  zpty -w -n z "$1"$'\t'
  local out="" line quiet=0
  # Bounded: what does not come within 3 s is not coming; after the first
  # candidates, a short quiet spell ends the wait.
  for i in {1..30}; do
    if zpty -r -t z line; then
      out+=$line
      quiet=0
      continue
    fi
    [[ $out == *'>>'* ]] && ((++quiet > 3)) && break
    sleep 0.1
  done
  zpty -w -n z $'\C-u'  # the next line starts empty
  local -a hits=()
  local rest
  while [[ $out == *'<<'*'>>'* ]]; do
    rest=${out#*<<}
    hits+=(${=rest%%>>*})
    out=${rest#*>>}
  done
  print -r -- ${(j: :)${(ou)hits}}
}

failed=0
expect() {  # expect WANT LINE
  local got=$(candidates $2)
  if [[ $got != $1 ]]; then
    print -u2 "completing '$2': got '$got', want '$1'"
    failed=1
  fi
}
bin=$2
expect "params" "uhfctl par"
expect "defaults" "uhfctl params def"
expect "power=" "uhfctl params set pow"
expect "tid" "uhfctl --port sim read ti"
expect "--unique" "uhfctl inventory --uni"
expect "--any-tag" "uhfctl write-epc --an"
expect "" "uhfctl inventory --once --wa"
expect "0 1 2" "uhfctl inventory --qos="
expect "sgtin-198 sgtin-96" "uhfctl encode --scheme sg"
expect "giai-202 giai-96" "uhfctl encode --scheme=gi"
expect "inventory" "uhfctl help inv"
# No bank name but in BANK's place.
got=$(candidates "uhfctl read tid ")
[[ " $got " != *" tid "* ]] || { print -u2 "a bank name offered after BANK: '$got'"; failed=1; }
# The ports: sim once, and what uhfctl ports --names lists.
got=$(candidates "uhfctl -p ")
want=${(j: :)${(ou)${(f)"$($bin/uhfctl ports --names)"}}}
[[ $got == $want ]] || { print -u2 "ports: got '$got', want '$want'"; failed=1; }
zpty -d z
((failed)) || print "zsh completion ok"
exit $failed
