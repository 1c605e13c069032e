#!/usr/bin/env bash
# Cross-builds busyplot.exe and its tests with mingw-w64 and runs them under
# wine: the unit and whole-run tests, and the test of the Windows console;
# then makes the zip from a Release build and checks it.
#   tests/windows/build_and_test.sh [BUILD_DIR]
# Exits 77 (skipped) when mingw-w64 or wine is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-build-windows}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

for tool in x86_64-w64-mingw32-g++ wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows: skipped, $tool is not installed"
    exit 77
  fi
done

# A wine prefix of our own, with one server kept running for all the test
# processes (each would otherwise start and stop its own, some 40 times
# slower), and wine's background services started first: they keep the
# output pipes of the process that starts them open.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/busyplot-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

toolchain=$root/cmake/mingw-w64-x86_64.cmake
gtest=$root/$build/gtest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest" -j "$jobs" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi
# The native program, when built (test.sh builds it first), is what the
# Windows prints are compared with.
posix=""
[ -x "$root/build/busyplot" ] && posix=$root/build/busyplot
cmake -S . -B "$build/main" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DGTest_DIR="$gtest/lib/cmake/GTest" -DBUSYPLOT_WERROR=ON -DBUSYPLOT_POSIX_PROGRAM="$posix" >/dev/null
cmake --build "$build/main" -j "$jobs"
# A test process that wine fails to start (seen once in a fresh prefix: no
# output at all, 0.01 s) gets one more run; a test that fails twice fails.
ctest --test-dir "$build/main" --output-on-failure --no-tests=error -j "$jobs" --repeat until-pass:2
# The zip as the README makes it: its On Windows block typed in a fresh
# clone of the committed tree, which must print no compiler or CMake
# warning; then the zip's contents and imports checked.
git clone -q "$root" "$scratch/clone"
commands=$(awk '/^## On Windows/ {inside = 1} inside && /^```sh$/ {block = 1; next}
                block && /^```$/ {exit} block {print}' README.md)
grep -q 'cpack -G ZIP' <<<"$commands" || { echo "windows: the README's On Windows block makes no zip" >&2; exit 1; }
echo "windows: the README's Release build and zip, in a fresh clone"
(cd "$scratch/clone" && bash -ec "$commands") >"$scratch/release.log" 2>&1 ||
  { cat "$scratch/release.log" >&2; echo "windows: the README's Release build failed" >&2; exit 1; }
if grep -E ': warning:|CMake Warning' "$scratch/release.log" >&2; then
  echo "windows: the README's Release build printed warnings" >&2
  exit 1
fi
release=$(sed -n 's/^cmake --build \([^ ]*\).*/\1/p' <<<"$commands")
tests/windows/check_zip.sh "$scratch/clone/$release"
