#!/usr/bin/env bash
# Builds busyplot twice (plain into build/, and with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/), warnings as errors, and runs
# every test in both: the unit and whole-run tests on the in-memory console,
# and the tests of the built program in real terminals (tmux, xterm under
# Xvfb). A build that finds no tests fails. Then the Windows build
# (mingw-w64) and its tests under wine (tests/windows/build_and_test.sh).
#   ./test.sh           build both and run every test
#   ./test.sh --list    build both and only list their tests (not the Windows ones)
set -euo pipefail
cd "$(dirname "$0")"
export LC_ALL=C.UTF-8
jobs=$(nproc 2>/dev/null || echo 2)
list=false
case "${1-}" in
  "") ;;
  --list) list=true ;;
  *) echo "usage: $0 [--list]" >&2; exit 2 ;;
esac

for variant in build build-asan; do
  flags=(-DBUILD_TESTING=ON -DBUSYPLOT_WERROR=ON)
  [ "$variant" = build-asan ] && flags+=(-DBUSYPLOT_SANITIZE=ON)
  echo "test.sh: configuring $variant/"
  cmake -S . -B "$variant" -G Ninja "${flags[@]}" >/dev/null
  echo "test.sh: building $variant/"
  cmake --build "$variant" -j "$jobs"
  if $list; then
    ctest --test-dir "$variant" -N --no-tests=error
  else
    echo "test.sh: testing $variant/"
    ctest --test-dir "$variant" --output-on-failure --no-tests=error -j "$jobs"
  fi
done

$list && exit 0
# Exit 77: mingw-w64 or wine is not installed, and the stage says so.
windows=0
tests/windows/build_and_test.sh build-windows || windows=$?
[ "$windows" -eq 0 ] || [ "$windows" -eq 77 ] || exit "$windows"
