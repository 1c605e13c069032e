#!/usr/bin/env bash
# busyplot.exe's command line under wine: --version, --help, a usage error,
# -C, a missing log, and --print of a sample log in every form, which must
# be the POSIX program's print of the same log byte for byte.
#   command_line_test.sh BUSYPLOT_EXE MAKE_SAMPLE_LOG_EXE [POSIX_BUSYPLOT]
# Both programs print as of today, each from its own clock: a run that
# crosses midnight is made again. Without the POSIX program the comparison
# cannot be made and the test is skipped (exit 77) after the other checks.
set -u
exe=$1 make_log=$2 posix=${3-}
if ! command -v wine >/dev/null; then
  echo "skipped: wine is not installed"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/busyplot-cli.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME ARGS...: busyplot.exe's output in $scratch/NAME.out and .err,
# its exit code in $rc.
run() {
  local name=$1
  shift
  wine "$exe" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" </dev/null
  rc=$?
}

run version --version
[ "$rc" = 0 ] || fail "--version exits $rc"
grep -qxE 'busyplot [0-9]+(\.[0-9]+)*' "$scratch/version.out" && [ "$(wc -l <"$scratch/version.out")" = 1 ] ||
  fail "--version prints: $(od -c "$scratch/version.out" | head -3)"

run help --help
[ "$rc" = 0 ] || fail "--help exits $rc"
grep -q -- '--print' "$scratch/help.out" || fail "--help names no --print"
grep -q 'no effect' "$scratch/help.out" || fail "--help does not say what --charset does here"
# The formats --print takes, as --help lists them: "FORMAT is text, ansi,
# ... or svg", maybe over more than one line.
formats=$(tr -s ' \n' ' ' <"$scratch/help.out" | sed -n 's/.*FORMAT is \([a-z0-9, ]* or [a-z0-9]*\).*/\1/p' |
  sed 's/,/ /g; s/ or / /')
case " $formats " in
  *" text "*) ;;
  *) fail "--help lists no formats: $(cat "$scratch/help.out")" ;;
esac

run bad --no-such-option
[ "$rc" = 2 ] || fail "a bad option exits $rc, not 2"
head -1 "$scratch/bad.err" | grep -qx "busyplot: unknown option '--no-such-option'" ||
  fail "a bad option says: $(head -1 "$scratch/bad.err")"
[ -s "$scratch/bad.out" ] && fail "a bad option writes to standard output"
grep -q $'\r' "$scratch/help.out" "$scratch/bad.err" && fail "--help or a usage error writes CR LF"

mkdir "$scratch/empty" "$scratch/log"
run missing -C "$scratch/empty" --print
[ "$rc" = 1 ] || fail "--print of a missing log exits $rc, not 1"
grep -qx 'busyplot: TIMELOG.BBS: .*[^[:space:]]' "$scratch/missing.err" && [ "$(wc -l <"$scratch/missing.err")" = 1 ] ||
  fail "--print of a missing log says: $(od -c "$scratch/missing.err" | head -3)"

run nodir -C "$scratch/no-such-directory" --print
[ "$rc" = 1 ] || fail "-C of a missing directory exits $rc, not 1"
grep -q "^busyplot: $scratch/no-such-directory: " "$scratch/nodir.err" || fail "-C of a missing directory says: $(cat "$scratch/nodir.err")"

wine "$make_log" "$scratch/log/TIMELOG.BBS" 30 </dev/null >/dev/null 2>&1 || fail "make_sample_log.exe failed"
compared=false
if [ -n "$posix" ] && [ -x "$posix" ]; then
  for attempt in 1 2; do
    day=$(date +%F)
    mismatch=""
    # Each format, and the text and ANSI ones in 7-bit ASCII too.
    for format in $formats text,ascii ansi,ascii; do
      set -- "--print=${format%,*}"
      [ "${format#*,}" = "$format" ] || set -- "$@" "--charset=${format#*,}"
      run "print-$format" -C "$scratch/log" "$@"
      [ "$rc" = 0 ] || mismatch+=" $format:exit$rc"
      "$posix" -C "$scratch/log" "$@" >"$scratch/posix-$format.out" 2>&1 </dev/null ||
        mismatch+=" $format:posix-failed"
      cmp -s "$scratch/print-$format.out" "$scratch/posix-$format.out" || mismatch+=" $format"
    done
    [ "$(date +%F)" = "$day" ] && break  # else the day changed under the runs: once more
  done
  if [ -n "$mismatch" ]; then
    fail "--print differs from the POSIX program's:$mismatch"
    diff <(od -c "$scratch/print-text.out") <(od -c "$scratch/posix-text.out") | head -20
  fi
  grep -q $'\r' "$scratch/print-text.out" && fail "the text print has CR"
  compared=true
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
if ! $compared; then
  echo "skipped: no POSIX busyplot to compare the prints with (the other checks passed)"
  exit 77
fi
echo "command line and prints as the POSIX program's"
