#!/usr/bin/env bash
# Builds busyplot and starts it on a sample log begun two weeks ago.
# Installs the compiler and CMake first when they are missing (Debian).
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null || ! command -v ninja >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq cmake ninja-build g++ >/dev/null
fi
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target busyplot make_sample_log >/dev/null
mkdir -p sample
[ -f sample/TIMELOG.BBS ] || build/tools/make_sample_log sample/TIMELOG.BBS 14
cd sample && exec ../build/busyplot
