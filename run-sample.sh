#!/usr/bin/env bash
# Builds busyplot into build-sample/ and starts it on a sample log begun two
# weeks ago. Installs the compiler, CMake and Ninja first when they are
# missing (Debian). Says what it does, one line a step; the tools' own
# output goes to build-sample/run-sample.log and is shown when a step fails.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p build-sample
log=build-sample/run-sample.log
: >"$log"

step() {
  local what=$1
  shift
  echo "run-sample.sh: $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "run-sample.sh: $what failed; its output:" >&2
    cat "$log" >&2
    exit 1
  fi
}

install_tools() {
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q cmake ninja-build g++
}
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null || ! command -v ninja >/dev/null; then
  step "installing cmake, ninja-build and g++ with apt-get" install_tools
fi
step "configuring build-sample/" cmake -S . -B build-sample -G Ninja -DBUILD_TESTING=OFF
step "building busyplot and make_sample_log" cmake --build build-sample --target busyplot make_sample_log
mkdir -p sample
if [ ! -f sample/TIMELOG.BBS ]; then
  step "writing sample/TIMELOG.BBS (a log begun 14 days ago)" \
    build-sample/tools/make_sample_log sample/TIMELOG.BBS 14
fi
echo "run-sample.sh: starting busyplot in sample/ (F10 leaves)"
cd sample && exec ../build-sample/busyplot
