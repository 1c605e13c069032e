#!/usr/bin/env bash
# The bash completion, run as bash runs it: the file is sourced, `complete
# -p` must name its function, and the function is called with COMP_WORDS
# and COMP_CWORD as bash sets them for a command line; its COMPREPLY is
# compared with what the program takes. Also a stand-in program whose help
# offers a value the program refuses, which must not be offered.
#   completion_test.sh COMPLETION_FILE BUSYPLOT MAKE_SAMPLE_LOG
set -uo pipefail
completion=$(realpath "$1")
busyplot=$(realpath "$2")
make_sample_log=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/here/boards" "$work/log"
ln -s "$busyplot" "$work/bin/busyplot"
: >"$work/here/notes"
"$make_sample_log" "$work/log/TIMELOG.BBS" 14

# A program of the same shape: --colour's help names always, never and
# auto, and it refuses auto.
cat >"$work/bin/busyplot-fake" <<'FAKE'
#!/bin/sh
case "$1" in
  --help) printf '%s\n' "Usage: busyplot-fake [OPTION]..." "" \
            "      --colour=WHEN       when to colour: always, never or auto" \
            "  -q, --quiet             say less" ;;
  --colour=always|--colour=never) ;;
  *) exit 2 ;;
esac
FAKE
chmod +x "$work/bin/busyplot-fake"

export PATH=$work/bin:$PATH
cd "$work/here" || exit 1
# shellcheck source=/dev/null
source "$completion"
complete -F _busyplot busyplot-fake
failures=0

# replies WORD...: the function's replies for the command line WORD... (the
# last word is the one being completed), one a line.
replies() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMPREPLY=()
  _busyplot
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# check WHAT HOW EXPECTED WORD...: HOW is "is" (the replies are exactly
# EXPECTED), "has" (they include each of EXPECTED) or "lacks" (none of
# EXPECTED).
check() {
  local what=$1 how=$2 expected=$3 got missing
  shift 3
  got=$(replies "$@")
  case $how in
    is) [ "$got" = "$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort)" ] && return 0 ;;
    has) missing=$(comm -23 <(tr ' ' '\n' <<<"$expected" | sort) <(echo "$got"))
         [ -z "$missing" ] && return 0 ;;
    lacks) [ -z "$(comm -12 <(tr ' ' '\n' <<<"$expected" | sort) <(echo "$got"))" ] && return 0 ;;
  esac
  echo "completion: $what: [$*] gave: $(echo $got); expected it $how: $expected" >&2
  failures=$((failures + 1))
}

[ "$(complete -p busyplot)" = "complete -F _busyplot busyplot" ] ||
  { echo "completion: complete -p busyplot: $(complete -p busyplot 2>&1)" >&2; failures=$((failures + 1)); }

check "every option" has "--directory= -C --print --print= --charset= --help -h --version" busyplot ""
check "a long option by its start" is "--print --print=" busyplot --pr
check "the print formats" has "text ansi ans json" busyplot --print = ""
check "print formats by their start" is "ansi ans" busyplot --print = a
check "the charsets after a space" is "utf8 cp437 vt100 ascii" busyplot --charset ""
check "the charsets after =" is "vt100" busyplot --charset = v
check "directories for -C" is "boards" busyplot -C ""
check "directories for --directory=" is "boards" busyplot --directory = b
check "an optional value only after =" lacks "text ansi ans json" busyplot --print ""
check "options after an optional value" has "--help --version" busyplot --print ""
check "a value after the option is given" is "vt100" busyplot --print = json --charset = v
check "help words the program refuses" is "always never" busyplot-fake --colour = ""
check "no value for an option without one" is "--quiet" busyplot-fake --q

# Where "=" does not break words, --option=value is one word.
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
check "one word --print=j" is "--print=json" busyplot --print=j
check "one word --directory=" is "--directory=boards" busyplot --directory=

# Each print format offered prints the sample log.
for format in $(replies busyplot --print = ""); do
  if ! "$busyplot" -C "$work/log" --print="$format" </dev/null >"$work/out" 2>"$work/err" ||
     [ ! -s "$work/out" ]; then
    echo "completion: offered --print=$format, which did not print: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  fi
done

# A program typed by its path, or under ~ (which bash leaves unexpanded).
check "a program by its path" is "--print --print=" "$work/bin/busyplot" --pr
# shellcheck disable=SC2088
HOME=$work check "a program under ~" is "--print --print=" "~/bin/busyplot" --pr

# A program that is not there is no error and offers nothing.
check "a program that is not there" is "" ./no-such-busyplot --pr

[ "$failures" -eq 0 ] || { echo "completion: $failures failed" >&2; exit 1; }
echo "completion: all checks passed"
