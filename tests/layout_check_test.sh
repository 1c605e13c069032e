#!/bin/sh
# layout_check.sh holds the tree to its rules: it passes on the tree as it is,
# and fails on each violation planted in a copy of it (one at a time).
#   layout_check_test.sh SOURCE_DIR
set -u
root=${1:?usage: layout_check_test.sh SOURCE_DIR}
check=$root/tests/layout_check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  (cd "$root" && git ls-files -z 2>/dev/null | xargs -0 cp --parents -t "$work/tree" 2>/dev/null) ||
    cp -r "$root"/. "$work/tree"
}

copy
if ! sh "$check" "$work/tree" >"$work/out"; then
  echo "FAIL: the tree as it is breaks a rule:"
  cat "$work/out"
  failed=1
fi

# plant FILE LINE EXPECTED: appends LINE to FILE in a fresh copy; the check
# must fail, naming EXPECTED.
plant() {
  copy
  printf '%s\n' "$2" >>"$work/tree/$1"
  if sh "$check" "$work/tree" >"$work/out"; then
    echo "FAIL: '$2' in $1 was not caught"
    failed=1
  elif ! grep -q "$3" "$work/out"; then
    echo "FAIL: '$2' in $1 was caught, but not as $3:"
    cat "$work/out"
    failed=1
  else
    echo "ok: '$2' in $1 is caught"
  fi
}

plant usagelog/log_file.cc '#include "posix/file_ops_posix.h"' 'FAIL: usagelog/'
plant usagelog/log_file_test.cc '#include "windows/file_ops_win.h"' 'FAIL: usagelog/'
plant terminal/frame_writer.cc '#include "posix/terminal_console.h"' 'FAIL: terminal/'
plant print/print.cc '#include "app/run.h"' 'FAIL: print/'
plant app/run.cc '#include "testing/memory_console.h"' 'FAIL: app/'
plant console/console.cc '#include "terminal/charset.h"' 'FAIL: console/'
plant posix/main.cc '#include "windows/console_win.h"' 'FAIL: posix/'
plant display/graph.cc '#include <windows.h>' 'FAIL: <windows.h>'
plant usagelog/text.cc '#include <unistd.h>' 'FAIL: <unistd.h>'
plant app/run.cc 'void F() { signal(2, 0); }' 'FAIL: signal handlers'
plant bench/bench.py 'from os import *' 'FAIL: no star imports'
# A second file of a name that one already has.
copy
cp "$work/tree/console/console.h" "$work/tree/screen/console.h"
if sh "$check" "$work/tree" >"$work/out" || ! grep -q 'FAIL: one file to a name' "$work/out"; then
  echo "FAIL: a second console.h was not caught"
  failed=1
else
  echo "ok: a second console.h is caught"
fi
exit "$failed"
