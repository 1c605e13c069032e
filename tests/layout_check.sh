#!/bin/sh
# The layout rules of the source tree, each one grep: which folder's headers
# each folder may include, every platform's own system headers only in its
# folder, the signal handlers in one file, and the Python tests importing
# the harness package by name. Prints each rule with
# "ok" or the files that break it, and fails if any does.
#   layout_check.sh SOURCE_DIR
set -u
root=${1:?usage: layout_check.sh SOURCE_DIR}
cd "$root" || exit 2
failed=0

# rule WHAT ALLOWED GREP-ARGUMENTS...: the files (by path from the source
# folder) in which grep finds a match, less those ALLOWED (an extended
# regular expression over the path) matches, break the rule. Build folders
# and the git folder are not searched.
rule() {
  what=$1 allowed=$2
  shift 2
  found=$(grep -rlE --exclude-dir=.git --exclude-dir='build*' --exclude-dir=out \
            --exclude-dir=sample "$@" . | sed 's|^\./||' | grep -vE "$allowed" | sort)
  if [ -n "$found" ]; then
    echo "FAIL: $what; found in:"
    echo "$found" | sed 's/^/  /'
    failed=1
  else
    echo "ok: $what"
  fi
}

c_sources="--include=*.c --include=*.cc --include=*.h"
# A path no file has: nothing is allowed.
nowhere='^$'

# shellcheck disable=SC2086  # $c_sources is a list of options
rule "<windows.h> only in windows/ and the Windows test drivers (the console's, the door's board)" \
  '^(windows/|tests/windows/(console_driver|door_board)\.cc$)' \
  -i $c_sources -e '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>'

# include_rule FOLDER ALLOWED...: the sources under FOLDER include headers
# only from the folders ALLOWED (and, in its tests, from testing/). So the
# log's data, the screen and the pure terminal code include no platform, and
# no production code includes a test double.
include_rule() {
  folder=$1
  shift
  allowed=$(echo "$@" | sed 's/ /|/g')
  found=$(grep -rnoE --include='*.c' --include='*.cc' --include='*.h' \
            '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$folder" |
          sed -E 's|^([^:]*):[0-9]+:.*"([a-z_]+)/$|\1 \2|' |
          while read -r file included; do
            case "$file" in *_test.cc) [ "$included" = testing ] && continue ;; esac
            echo "$included" | grep -qxE "$allowed" || echo "$file (includes $included/)"
          done | sort -u)
  if [ -n "$found" ]; then
    echo "FAIL: $folder/ includes only from $*; found in:"
    echo "$found" | sed 's/^/  /'
    failed=1
  else
    echo "ok: $folder/ includes only from $*"
  fi
}

include_rule console console
include_rule terminal console terminal
include_rule door console terminal door
include_rule usagelog usagelog
include_rule screen console screen
include_rule display console screen usagelog display
include_rule print console terminal usagelog print
include_rule app console terminal door usagelog screen display print app
include_rule posix console terminal door usagelog screen display print app posix
include_rule windows console terminal door usagelog screen display print app windows

# One name, one file: no two sources in the tree share a file name (main.cc
# aside: each platform's program has one), so a name alone finds its file.
dupes=$(find . \( -name .git -o -name 'build*' -o -name out -o -name sample \) -prune -o \
          -type f \( -name '*.c' -o -name '*.cc' -o -name '*.h' \) -print |
        sed 's|.*/||' | grep -vx 'main.cc' | sort | uniq -d)
if [ -n "$dupes" ]; then
  echo "FAIL: one file to a name; more than one file is named:"
  echo "$dupes" | sed 's/^/  /'
  failed=1
else
  echo "ok: one file to a name (main.cc aside)"
fi

# The preload library stands in for the C library's own calls, and the
# benchmark's baseline is a POSIX program of its own: both are POSIX-only.
# shellcheck disable=SC2086
rule "<unistd.h> and <termios.h> only in posix/" \
  '^(posix/|tests/faults/fault_inject\.c$|bench/minimal_screen\.c$)' \
  $c_sources -e '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|termios)\.h>'

# Tests may look at a signal's disposition and raise signals.
# shellcheck disable=SC2086
rule "signal handlers set only in posix/signals.cc" \
  '^(posix/signals\.cc$|.*_test\.cc$|tests/)' \
  $c_sources -e '(^|[^_[:alnum:]])(sigaction|signal)[[:space:]]*\('

rule "no star imports in the Python tests and the bench" "$nowhere" \
  --include='*.py' -e '^[[:space:]]*from[[:space:]]+[.[:alnum:]_]+[[:space:]]+import[[:space:]]+\*'

rule "no sys.path edits in the Python tests and the bench (CTest sets PYTHONPATH)" "$nowhere" \
  --include='*.py' -e 'sys\.path'

exit "$failed"
