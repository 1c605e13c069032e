#!/usr/bin/env bash
# tools/complexity_check.sh holds the sources to their sizes: it passes on a
# part of the tree that keeps them (the console, the log and the Windows
# platform), and fails on each excess planted in a copy of that part (one at
# a time): a tangled function in a Windows source (read with the Windows
# headers), one in a header, a file too long. What it leaves out (tests,
# test support) may hold anything.
#   complexity_check_test.sh SOURCE_DIR
# Exits 77 (skipped) when clang-tidy is not installed.
set -u
root=${1:?usage: complexity_check_test.sh SOURCE_DIR}
check=$root/tools/complexity_check.sh
if ! command -v clang-tidy >/dev/null && ! command -v clang-tidy-14 >/dev/null; then
  echo "complexity_check_test: skipped, clang-tidy is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  for dir in console usagelog windows testing; do cp -r "$root/$dir" "$work/tree/"; done
  # The interface of the door's link, which windows/ implements; without
  # its CMakeLists.txt the folder itself is not checked.
  mkdir "$work/tree/door"
  cp "$root/door/door_link.h" "$work/tree/door/"
  rm "$work/tree/windows/main.cc"  # it reads the whole program's headers
}

# A function of cognitive complexity 27, in the Windows API's types.
tangle() {
  cat <<'EOF'
inline DWORD PlantedTangle(DWORD a, DWORD b, DWORD c) {
  DWORD n = 0;
  for (DWORD i = 0; i < a; ++i) {
    if (i % 2 == 0) {
      for (DWORD j = 0; j < b; ++j) {
        if (j > c && i < c) {
          while (n < 100) {
            if (n % 3 == 0 || n % 5 == 0)
              ++n;
            else if (n % 7 == 0)
              n += 2;
            else
              n += 3;
          }
        } else if (j == c) {
          --n;
        }
      }
    } else if (i % 3 == 0) {
      ++n;
    }
  }
  return n;
}
EOF
}

# expect WHAT PASSES|FAILS [NAMING]: runs the check on the copy.
expect() {
  local what=$1 want=$2 naming=${3-}
  if "$check" "$work/tree" >"$work/out" 2>&1; then got=PASSES; else got=FAILS; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: the check $got, expected it $want:"
    cat "$work/out"
    failed=1
  elif [ -n "$naming" ] && ! grep -q "$naming" "$work/out"; then
    echo "FAIL: $what: the check fails, but does not name $naming:"
    cat "$work/out"
    failed=1
  else
    echo "ok: $what: the check $got"
  fi
}

copy
expect "the tree's console, log and Windows sources" PASSES

copy
tangle >>"$work/tree/windows/console_win.cc"
expect "a tangled function in windows/console_win.cc" FAILS "windows/console_win.cc:[0-9]* 'PlantedTangle' (27)"

copy
{ echo '#include <windows.h>'; tangle; } >"$work/tree/windows/planted_win.h"
echo '#include "windows/planted_win.h"' >>"$work/tree/windows/key_events_win.cc"
expect "a tangled function in a header" FAILS "windows/planted_win.h:[0-9]* 'PlantedTangle' (27)"

copy
for _ in $(seq 600); do echo '// a line'; done >>"$work/tree/console/cp437.cc"
expect "a file of more than 600 lines" FAILS "console/cp437.cc has [0-9]* lines"

copy
{ echo '#include <windows.h>'; tangle; } >>"$work/tree/windows/key_events_win_test.cc"
{ echo '#include <windows.h>'; tangle; } >>"$work/tree/testing/memory_console.cc"
expect "tangled tests and test support" PASSES

exit "$failed"
