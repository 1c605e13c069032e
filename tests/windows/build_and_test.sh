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
# The zip as the README makes it: a Release build, then cpack -G ZIP, which
# strips busyplot.exe; its contents and imports checked.
cmake -S . -B "$build/release" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/release" -j "$jobs" >/dev/null
tests/windows/check_zip.sh "$build/release"
