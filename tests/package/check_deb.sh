#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in BUILD_DIR, the package's files
# listed, the program run from it with --version and --print on a sample log.
# Unpacked into a temporary directory by default; with --install, or in CI
# (CI=true), it is installed with dpkg -i (root, or sudo) and the installed
# program is run.
#   check_deb.sh BUILD_DIR MAKE_SAMPLE_LOG [--install]
set -euo pipefail
build=$(cd "$1" && pwd)
make_sample_log=$2
install=${3:-}
[ "${CI:-}" = true ] && install=--install
# The project's version, as CMake gave it to CPack.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "check_deb: no version in $build/CPackConfig.cmake" >&2; exit 1; }

for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/busyplot_"$version"_*.deb 2>/dev/null) || fail "no busyplot_${version}_*.deb made"
echo "check_deb: made $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = busyplot ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -c "$deb" | awk '{print $NF}' | sort >"$work/files"
for path in ./usr/bin/busyplot ./usr/share/man/man1/busyplot.1 ./usr/share/doc/busyplot/README.md; do
  grep -qx -- "$path" "$work/files" || fail "$path is not in the package"
done

if [ "$install" = --install ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
  program=/usr/bin/busyplot
  [ -f /usr/share/doc/busyplot/README.md ] || fail "README not installed"
  [ -f /usr/share/man/man1/busyplot.1 ] || fail "man page not installed"
  echo "check_deb: installed with dpkg -i"
else
  dpkg-deb -x "$deb" "$work/unpacked"
  program=$work/unpacked/usr/bin/busyplot
fi

got=$("$program" --version)
[ "$got" = "busyplot $version" ] || fail "--version printed '$got'"

mkdir "$work/log"
"$make_sample_log" "$work/log/TIMELOG.BBS" 14
chmod 444 "$work/log/TIMELOG.BBS"
"$program" -C "$work/log" --print </dev/null >"$work/graph.txt" 2>"$work/graph.err" ||
  { cat "$work/graph.err" >&2; fail "--print failed"; }
[ "$(wc -l <"$work/graph.txt")" -eq 25 ] || fail "--print did not give 25 rows"
grep -q "Percentage of hourly system usage for .* (14 days)" "$work/graph.txt" ||
  fail "--print gave no title of 14 days: $(head -1 "$work/graph.txt")"
grep -q "F1 Help   F2 Save   F3 Edit   F10 Quit" "$work/graph.txt" || fail "--print gave no status line"
echo "check_deb: $program --version and --print work"
