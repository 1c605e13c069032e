#!/usr/bin/env bash
# Builds busyplot for speed and runs the output-economy benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target busyplot make_sample_log exact_bound >/dev/null
cc -O2 -o build-bench/minimal_screen bench/minimal_screen.c
exec python3 bench/bench.py build-bench/busyplot build-bench/tools/make_sample_log \
  build-bench/bench/exact_bound build-bench/minimal_screen
