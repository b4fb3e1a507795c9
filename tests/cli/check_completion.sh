#!/usr/bin/env bash
# The bash completion of both programs, driven as bash drives it (COMP_WORDS split at = and :),
# against the programs themselves. Usage: check_completion.sh COMPLETIONS_DIR PINVANE_CLI
set -uo pipefail
dir=$1
PATH=$(cd "$(dirname "$2")" && pwd):$PATH  # the programs as a user types them
cli=pinvane-cli
fail=0
compopt() { :; }  # outside a completion bash refuses it
# shellcheck source=/dev/null
source "$dir/pinvane-cli" || exit 1
if [ -f "$dir/pinvane" ]; then
  # shellcheck source=/dev/null
  source "$dir/pinvane" || exit 1
fi

# complete PROGRAM LINE: COMPREPLY for the cursor at the end of LINE, one per line.
complete_line() {
  local program=$1 line=$2 word=
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  local i c
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == "\\" ]]; then
      word+=${line:i:2}
      i=$((i + 1))
    elif [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=
    elif [[ $c == [=:] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  if [[ $program == pinvane ]]; then _pinvane; else _pinvane_cli; fi
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {  # expect PROGRAM LINE WORD...: the completions are exactly these words
  local program=$1 line=$2
  shift 2
  local got want
  got=$(complete_line "$program" "$line")
  want=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line': got [$(echo $got)], expected [$(echo $want)]" >&2
    fail=1
  fi
}

expect_has() {  # expect_has PROGRAM LINE WORD...: the completions hold these words
  local program=$1 line=$2 word got
  shift 2
  got=$(complete_line "$program" "$line")
  for word in "$@"; do
    grep -qxF -- "$word" <<<"$got" || { echo "FAIL: '$line': no '$word' in [$(echo $got)]" >&2; fail=1; }
  done
}

# Verbs first, each that --help lists; the value of -d is not a verb.
mapfile -t verbs < <("$cli" --help | sed -n '/^Verbs:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort -u)
[ ${#verbs[@]} -gt 0 ] || { echo "FAIL: --help lists no verb" >&2; fail=1; }
expect "$cli" "pinvane-cli " "${verbs[@]}"
expect "$cli" "pinvane-cli -d 0 g" get
expect "$cli" "pinvane-cli -- " "${verbs[@]}"
# Each verb's own options, and what its values are.
expect "$cli" "pinvane-cli get --nu" --numeric
expect "$cli" "pinvane-cli mon --nu" --num-events=
expect "$cli" "pinvane-cli mon -In 2 -e " rising falling both
expect "$cli" "pinvane-cli capture --ra" --rate=
expect "$cli" "pinvane-cli mon --edges=r" rising
expect "$cli" "pinvane-cli get --numeric -- --" # after -- nothing is an option
expect_has "$cli" "pinvane-cli --driver=" sim
expect_has "$cli" "pinvane-cli --driver " sim
# Devices from detect, on the driver the line names.
expect_has "$cli" "pinvane-cli --simulate get -d " 0 3 serial:PVSIM01 'Sim\ 1\ FT232H\ loop'
expect "$cli" "pinvane-cli --driver=sim info --device=serial:PVSIM02" PVSIM02A PVSIM02B
expect "$cli" "pinvane-cli --simulate info -d Sim\ 3" 'Sim\ 3\ FT232R'
# Pins, and set's values.
expect_has "$cli" "pinvane-cli get L" L0 L7
expect_has "$cli" "pinvane-cli probe A" ADBUS0 ACBUS7
expect_has "$cli" "pinvane-cli set -t 10,0 H" H0= H7=
expect "$cli" "pinvane-cli set L0=h" high
expect_has "$cli" "pinvane-cli run " -
# Net names from the board file on the line.
board=$(cd "$(dirname "$0")/../../board/examples" && pwd)/sim-loopback.toml
expect "$cli" "pinvane-cli --board=$board get S" SCL SDA
expect_has "$cli" "pinvane-cli --board $board set RE" RESET_N=

# Each verb's completion offers exactly the options its --help lists.
for verb in $(complete_line "$cli" "pinvane-cli "); do
  help=$("$cli" "$verb" --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u)
  offered=$(complete_line "$cli" "pinvane-cli $verb -" | tr -d '=' | sort -u)
  [ "$help" = "$offered" ] || { echo "FAIL: $verb: --help [$(echo $help)] but completion [$(echo $offered)]" >&2; fail=1; }
done

if [ -f "$dir/pinvane" ]; then
  expect pinvane "pinvane --re" --record=
  expect pinvane "pinvane --fast" --fast-exchange
  expect_has pinvane "pinvane --driver=" sim
  expect_has pinvane "pinvane -" --help -h --version --watch-devices --simulate --timescale=
fi
exit $fail
