#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` makes it in BUILD_DIR, checked by
# lintian: any error or warning fails (informational tags are shown), and
# so do the informational tags of missing hardening (bindnow, fortify),
# which the build turns on. The package's own override file is read as
# lintian reads it.
#   lintian_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack lintian; do
  command -v "$tool" >/dev/null || { echo "lintian_check: skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "lintian_check: cpack failed" >&2; exit 1; }
deb=$(ls "$work"/out/busyplot_*.deb)
echo "lintian_check: $(basename "$deb")"
status=0
# lintian says it should not run as root, on standard error; that is no tag.
lintian --fail-on error,warning --display-info --pedantic "$deb" 2>"$work/lintian.err" | tee "$work/tags" || status=$?
grep -v 'running with root privileges' "$work/lintian.err" >&2 || true
if [ "$status" -ne 0 ]; then
  echo "lintian_check: lintian found errors or warnings (status $status)" >&2
  exit 1
fi
if grep -E '^I: busyplot: hardening-' "$work/tags" >&2; then
  echo "lintian_check: the program lacks hardening the build should give it" >&2
  exit 1
fi
echo "lintian_check: no error, no warning, no hardening missing ($(wc -l <"$work/tags") informational tags)"
