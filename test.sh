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

# Each step says what it does in one line; the tools' own output goes to
# build/test.sh.log and is shown when the step fails (ctest's with the output
# of the tests that failed).
mkdir -p build
log=build/test.sh.log
: >"$log"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# step WHAT COMMAND...: runs COMMAND with its output in the log; on failure
# shows that output and ends with COMMAND's status.
step() {
  local what=$1 status=0
  shift
  echo "test.sh: $what"
  "$@" >"$out" 2>&1 || status=$?
  cat "$out" >>"$log"
  if [ "$status" -ne 0 ]; then
    echo "test.sh: $what failed ($status); its output:" >&2
    cat "$out" >&2
    exit "$status"
  fi
}

for variant in build build-asan; do
  flags=(-DBUILD_TESTING=ON -DBUSYPLOT_WERROR=ON)
  [ "$variant" = build-asan ] && flags+=(-DBUSYPLOT_SANITIZE=ON)
  step "configuring $variant/" cmake -S . -B "$variant" -G Ninja "${flags[@]}"
  step "building $variant/" cmake --build "$variant" -j "$jobs"
  if $list; then
    step "listing the tests of $variant/" ctest --test-dir "$variant" -N --no-tests=error
    cat "$out"
  else
    step "testing $variant/" ctest --test-dir "$variant" --output-on-failure --no-tests=error -j "$jobs"
    # The summary, and the tests that said they were skipped.
    sed -n -e 's/^\(.*tests passed.*\)/test.sh: \1/p' \
      -e 's/^[[:space:]]*[0-9]* - \(.*(Skipped)\)$/test.sh: skipped: \1/p' "$out"
  fi
done

$list && exit 0
# Exit 77: mingw-w64 or wine is not installed, and the stage says so.
echo "test.sh: the Windows build and its tests under wine"
windows=0
tests/windows/build_and_test.sh build-windows >"$out" 2>&1 || windows=$?
cat "$out" >>"$log"
case "$windows" in
  0) sed -n -e 's/^\(.*tests passed.*\)/test.sh: \1/p' \
       -e 's/^check_zip: \(busyplot-.*\.zip.*\)/test.sh: the Windows zip: \1/p' "$out" ;;
  77) echo "test.sh: $(tail -n 1 "$out")" ;;
  *) echo "test.sh: the Windows stage failed ($windows); its output:" >&2
     cat "$out" >&2
     exit "$windows" ;;
esac
