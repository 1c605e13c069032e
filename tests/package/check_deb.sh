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
# The project's version and the package's Debian revision, as CMake gave
# them to CPack.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
revision=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] && [ -n "$revision" ] ||
  { echo "check_deb: no version or revision in $build/CPackConfig.cmake" >&2; exit 1; }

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
deb=$(ls "$work"/out/busyplot_"$version-$revision"_*.deb 2>/dev/null) || fail "no busyplot_${version}-${revision}_*.deb made"
echo "check_deb: made $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = busyplot ] || fail "package name"

# The dependency on the C library names the newest symbol version the
# packaged program needs, whether dpkg-shlibdeps found it or, where
# dpkg-dev is missing, the package's own reading of the program. A program
# that needs more than the C library stops the package where dpkg-dev is
# missing, naming it.
newest_glibc() {
  readelf --wide --version-info "$1" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/.*_//' | sort -uV | tail -1
}
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/busyplot >"$work/packaged"
want="libc6 (>= $(newest_glibc "$work/packaged"))"
got=$(dpkg-deb -f "$deb" Depends)
[ "$got" = "$want" ] || fail "Depends: '$got', but the program needs '$want'"
mkdir "$work/path"
for tool in cmake cpack; do ln -s "$(command -v "$tool")" "$work/path/$tool"; done
PATH=$work/path cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out-no-dpkg-dev" >"$work/cpack2.log" 2>&1 ||
  { cat "$work/cpack2.log" >&2; fail "cpack failed without dpkg-shlibdeps"; }
grep -q 'no dpkg-shlibdeps (dpkg-dev)' "$work/cpack2.log" || fail "cpack without dpkg-shlibdeps did not say so"
got=$(dpkg-deb -f "$work"/out-no-dpkg-dev/busyplot_*.deb Depends)
[ "$got" = "$want" ] || fail "without dpkg-shlibdeps, Depends: '$got', but the program needs '$want'"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if cmake -DREADELF="$(command -v readelf)" -DPROGRAM="$make_sample_log" \
     -P "$source_dir/cmake/libc_depends.cmake" >"$work/shared.log" 2>&1; then
  fail "a program needing libstdc++ got a C library dependency alone: $(cat "$work/shared.log")"
fi
grep -q 'install dpkg-dev' "$work/shared.log" || fail "no message naming dpkg-dev: $(cat "$work/shared.log")"
echo "check_deb: Depends: $want, with and without dpkg-shlibdeps"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$revision" ] || fail "package version"
dpkg-deb -c "$deb" | awk '{print $NF}' | sort >"$work/files"
installed=(/usr/bin/busyplot /usr/share/man/man1/busyplot.1.gz /usr/share/doc/busyplot/README.md
           /usr/share/doc/busyplot/copyright /usr/share/doc/busyplot/changelog.Debian.gz
           /usr/share/bash-completion/completions/busyplot)
for path in "${installed[@]}"; do
  grep -qx -- ".$path" "$work/files" || fail "$path is not in the package"
done

if [ "$install" = --install ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
  program=/usr/bin/busyplot
  for path in "${installed[@]}"; do
    [ -f "$path" ] || fail "$path is not installed"
  done
  echo "check_deb: installed with dpkg -i"
else
  dpkg-deb -x "$deb" "$work/unpacked"
  program=$work/unpacked/usr/bin/busyplot
fi

# The licence in the copyright file, which names its form.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/busyplot/copyright)
head -1 <<<"$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^Copyright: 2026 the busyplot developers$' <<<"$copyright" || fail "the copyright file names no copyright holder"
grep -q 'Permission is hereby granted, free of charge' <<<"$copyright" || fail "the copyright file lacks the licence"
# The manual page reads as a page.
if command -v man >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/busyplot.1.gz >"$work/busyplot.1.gz"
  man -l "$work/busyplot.1.gz" 2>/dev/null | grep -q '^COPYRIGHT' || fail "the compressed manual page does not read"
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
