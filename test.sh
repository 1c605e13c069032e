#!/usr/bin/env bash
# Builds busyplot twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), warnings as errors, and runs every test in
# both: the unit and whole-run tests on the in-memory console, and the tests
# of the built program in real terminals (tmux, xterm under Xvfb). Then the
# Windows build (mingw-w64) and its tests under wine.
set -euo pipefail
cd "$(dirname "$0")"
export LC_ALL=C.UTF-8
jobs=$(nproc 2>/dev/null || echo 2)

for variant in build build-asan; do
  flags=(-DBUSYPLOT_WERROR=ON)
  [ "$variant" = build-asan ] && flags+=(-DBUSYPLOT_SANITIZE=ON)
  cmake -S . -B "$variant" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$variant" -j "$jobs"
  ctest --test-dir "$variant" --output-on-failure -j "$jobs"
done

# Exit 77: mingw-w64 or wine is not installed, and the stage says so.
windows=0
tests/windows/build_and_test.sh build-windows || windows=$?
[ "$windows" -eq 0 ] || [ "$windows" -eq 77 ] || exit "$windows"
