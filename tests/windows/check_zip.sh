#!/usr/bin/env bash
# The Windows zip as `cpack -G ZIP` makes it in BUILD_DIR (a mingw-w64
# build): exactly busyplot.exe, README.txt, LICENSE.txt and busyplot.txt
# (the manual page) in a folder busyplot-VERSION-win64; the program without
# its symbols, importing from no DLL but KERNEL32, USER32 and the C
# runtime, and running under wine when it is there; the texts in CR LF
# lines, the manual without overstriking or escape sequences.
#   check_zip.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
objdump=x86_64-w64-mingw32-objdump
for tool in cpack "$objdump"; do
  command -v "$tool" >/dev/null || { echo "check_zip: skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_zip: $*" >&2; exit 1; }

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
name=busyplot-$version-win64
zip=$work/out/$name.zip
[ -f "$zip" ] || fail "no $name.zip made"
echo "check_zip: $name.zip, $(stat -c %s "$zip") bytes"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
files=$(cd "$work/unpacked" && find . -type f | sort)
expected=$(printf "./$name/%s\n" LICENSE.txt README.txt busyplot.exe busyplot.txt | sort)
[ "$files" = "$expected" ] || fail "the zip holds: $(echo $files); expected: $(echo $expected)"
dir=$work/unpacked/$name
exe=$dir/busyplot.exe
echo "check_zip: busyplot.exe, $(stat -c %s "$exe") bytes"

# No symbols and no debugging sections.
"$objdump" -h "$exe" | grep -q '\.debug' && fail "busyplot.exe keeps debugging sections"
[ "$("$objdump" -t "$exe" | grep -c '^\[ *[0-9]*\]')" -eq 0 ] || fail "busyplot.exe keeps its symbol table"

# The DLLs it imports from.
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
echo "check_zip: busyplot.exe imports from:" $dlls
[ -n "$dlls" ] || fail "no imports found"
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail "busyplot.exe imports from $dll" ;;
  esac
done <<<"$dlls"

# The texts: CR LF lines, the licence and the manual in them.
for text in README.txt LICENSE.txt busyplot.txt; do
  [ "$(grep -c $'\r$' "$dir/$text")" -eq "$(wc -l <"$dir/$text")" ] || fail "$text has lines without CR LF"
done
grep -q '^Copyright (c) 2026 the busyplot developers' "$dir/LICENSE.txt" || fail "LICENSE.txt names no copyright holder"
grep -q '^MIT License' "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
for section in NAME SYNOPSIS KEYS ENVIRONMENT EXAMPLES COPYRIGHT; do
  grep -q "^$section"$'\r$' "$dir/busyplot.txt" || fail "busyplot.txt has no $section section"
done
LC_ALL=C grep -q $'[\b\e]' "$dir/busyplot.txt" && fail "busyplot.txt holds backspaces or escape sequences"
grep -q '^## On Windows' "$dir/README.txt" || fail "README.txt is not the README"

# The stripped program still runs.
if command -v wine >/dev/null; then
  got=$(wine "$exe" --version </dev/null 2>/dev/null | tr -d '\r')
  [ "$got" = "busyplot $version" ] || fail "busyplot.exe --version printed '$got'"
  echo "check_zip: busyplot.exe --version runs under wine"
fi
echo "check_zip: the zip holds what it should"
