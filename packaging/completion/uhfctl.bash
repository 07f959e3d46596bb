# bash completion for uhfctl: commands, options, bank names, and ports
# from "uhfctl ports".
_uhfctl() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi
  local global="-p --port -a --address -t --timeout --trace --reveal-secrets -q --quiet -h --help -V --version"
  local commands="ports identify epc read write write-epc set-address encrypt params inventory encode decode tid help"

  case $prev in
    -p | --port)
      COMPREPLY=($(compgen -W "$(uhfctl ports 2>/dev/null | cut -f1) sim" -- "$cur"))
      return ;;
    -a | --address | -t | --timeout | --interval | --rounds | --from | --count | --template | \
      --sgtin | --sscc | --grai | --giai | --prefix-digits | --filter | --scheme | --publish | \
      --reader-id | --client-id | --mqtt-user | --qos | --queue | --queue-bytes | --depart-after)
      return ;;
    --mqtt-password-file | --ca-file | --cert | --key)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
  esac

  # The command (and the params verb) given so far.
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -p | --port | -a | --address | -t | --timeout | --interval | --rounds | --from | --count | \
        --template | --sgtin | --sscc | --grai | --giai | --prefix-digits | --filter | --scheme | \
        --publish | --reader-id | --client-id | --mqtt-user | --mqtt-password-file | --ca-file | \
        --cert | --key | --qos | --queue | --queue-bytes | --depart-after) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then command=${words[i]}
        elif [[ $command == params && $command != *" "* ]]; then command="params ${words[i]}"
        else break
        fi ;;
    esac
  done

  local options="" arguments=""
  case $command in
    "") arguments=$commands ;;
    params) arguments="get set defaults" ;;
    "params get") options="--json" ;;
    "params defaults") options="--save --json" ;;
    identify | ports | decode) options="--json" ;;
    tid) options="--json --decode" ;;
    epc) options="--json --decode" ;;
    read) options="--json"; arguments="reserved epc tid user" ;;
    write) options="--verify"; arguments="reserved epc tid user" ;;
    write-epc) options="--verify --any-tag" ;;
    inventory) options="--once --watch --interval --rounds --unique --csv --no-header --json --publish
      --reader-id --client-id --mqtt-user --mqtt-password-file --ca-file --cert --key --qos
      --queue --queue-bytes --depart-after" ;;
    encode) options="--from --template --verify --count --interval --sgtin --sscc --grai --giai
      --prefix-digits --filter --scheme" ;;
    help) arguments=$commands ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
  else
    COMPREPLY=($(compgen -W "$arguments" -- "$cur"))
  fi
}
complete -F _uhfctl uhfctl
