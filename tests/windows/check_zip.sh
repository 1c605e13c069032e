#!/usr/bin/env bash
# The Windows zip as `cpack -G ZIP` makes it in BUILD_DIR (a mingw-w64
# build): exactly busyplot.exe, README.txt, LICENSE.txt and busyplot.txt
# (the manual page) in a folder busyplot-VERSION-win64; the program without
# its symbols, importing from no DLL but KERNEL32, USER32, WS2_32 and the
# C runtime, and running under wine when it is there; the texts in CR LF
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
# WS2_32 is Winsock, part of every Windows: the door's caller comes on a
# socket (DOOR32.SYS gives its handle).
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | ws2_32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail "busyplot.exe imports from $dll" ;;
  esac
done <<<"$dlls"

# The texts: CR LF lines, the licence and the manual in them.
for text in README.txt LICENSE.txt busyplot.txt; do
  [ "$(grep -c $'\r$' "$dir/$text")" -eq "$(wc -l <"$dir/$text")" ] || fail "$text has lines without CR LF"
done
grep -q '^Copyright (c) 2026 the busyplot developers' "$dir/LICENSE.txt" || fail "LICENSE.txt names no copyright holder"
grep -q '^MIT License' "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
for section in NAME SYNOPSIS OPTIONS KEYS FILES DOOR "EXIT STATUS" "THE WINDOWS CONSOLE" EXAMPLES COPYRIGHT; do
  grep -q "^$section"$'\r$' "$dir/busyplot.txt" || fail "busyplot.txt has no $section section"
done
LC_ALL=C grep -q $'[\b\e]' "$dir/busyplot.txt" && fail "busyplot.txt holds backspaces or escape sequences"
# Both texts are Windows ones: nothing of Linux's terminals, paths or cron,
# and the README.txt is plain text, not Markdown.
for text in README.txt busyplot.txt; do
  if grep -n -E 'crontab|/usr/|sudo|apt-get|ESCDELAY|LC_ALL|TERM=|SIGHUP|SIGTERM|xterm|tmux' "$dir/$text" >&2; then
    fail "$text speaks of Linux"
  fi
done
if grep -n -E '^#|```|\]\(|^\|' "$dir/README.txt" >&2; then fail "README.txt holds Markdown"; fi
for words in 'schtasks /create' 'move /y' 'Exit statuses' 'Keys' 'Prints' 'As a door' 'DOOR32.SYS' 'into the board' 'busyplot.txt'; do
  grep -q -F "$words" "$dir/README.txt" || fail "README.txt says nothing of '$words'"
done
# The size README.txt gives is the program's in the zip.
size=$(stat -c %s "$exe" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta')
tr '\r\n' '  ' <"$dir/README.txt" | tr -s ' ' | grep -q "busyplot.exe is one file of $size bytes" ||
  fail "README.txt does not give busyplot.exe's size, $size bytes"

# The stripped program still runs.
if command -v wine >/dev/null; then
  got=$(wine "$exe" --version </dev/null 2>/dev/null | tr -d '\r')
  [ "$got" = "busyplot $version" ] || fail "busyplot.exe --version printed '$got'"
  echo "check_zip: busyplot.exe --version runs under wine"

  # The nightly batch file of README.txt and of busyplot.txt, as typed, in
  # wine's C: drive: C:\BBS with busyplot.exe beside the log, as README.txt
  # says to copy it. On a log it makes the bulletin and the page and leaves
  # no temporary file; without one it fails and leaves the old files alone.
  drive_c=${WINEPREFIX:-$HOME/.wine}/drive_c
  if [ -d "$drive_c" ] && [ ! -e "$drive_c/BBS" ] && [ ! -e "$drive_c/inetpub" ]; then
    for text in README.txt busyplot.txt; do
      tr -d '\r' <"$dir/$text" | awk '!done && /^ *@echo off$/ {on = 1}
                                         on {sub(/^ +/, ""); print}
                                         on && /^exit \/b 1$/ {on = 0; done = 1}' |
        sed 's/$/\r/' >"$work/usage.bat"
      [ "$(wc -l <"$work/usage.bat")" -gt 5 ] || fail "$text gives no batch file"
      mkdir -p "$drive_c/BBS/BULLETIN" "$drive_c/inetpub/wwwroot"
      cp "$exe" "$work/usage.bat" "$drive_c/BBS/"
      printf 'old\r\n' >"$drive_c/BBS/BULLETIN/USAGE.ANS"
      printf 'old\n' >"$drive_c/inetpub/wwwroot/usage.html"
      # A log begun on 12-01-26 with no minutes yet: one 71-byte record.
      { printf '\010%s' 12-01-26; head -c 62 /dev/zero; } >"$drive_c/BBS/TIMELOG.BBS"
      status=0
      wine cmd /c 'C:\BBS\usage.bat' </dev/null >"$work/bat.out" 2>&1 || status=$?
      [ "$status" -eq 0 ] || { cat "$work/bat.out" >&2; fail "$text's batch file ended with $status on a log"; }
      grep -q SAUCE00 "$drive_c/BBS/BULLETIN/USAGE.ANS" || fail "$text's batch file made no bulletin"
      grep -q '<!DOCTYPE html>' "$drive_c/inetpub/wwwroot/usage.html" || fail "$text's batch file made no page"
      rm "$drive_c/BBS/TIMELOG.BBS"
      printf 'old\r\n' >"$drive_c/BBS/BULLETIN/USAGE.ANS"
      printf 'old\n' >"$drive_c/inetpub/wwwroot/usage.html"
      status=0
      wine cmd /c 'C:\BBS\usage.bat' </dev/null >"$work/bat.out" 2>&1 || status=$?
      [ "$status" -eq 1 ] || { cat "$work/bat.out" >&2; fail "$text's batch file ended with $status without a log"; }
      [ "$(cat "$drive_c/BBS/BULLETIN/USAGE.ANS")" = $'old\r' ] || fail "a failed run changed the bulletin"
      [ "$(cat "$drive_c/inetpub/wwwroot/usage.html")" = old ] || fail "a failed run changed the page"
      left=$(ls "$drive_c/BBS/BULLETIN" "$drive_c/inetpub/wwwroot" | grep -i '\.new$' || true)
      [ -z "$left" ] || fail "a failed run of $text's batch file left $left"
      rm -rf "$drive_c/BBS" "$drive_c/inetpub"
    done
    echo "check_zip: the batch file of README.txt and busyplot.txt runs under wine"
  else
    echo "check_zip: the batch file is not run: no wine prefix of our own at $drive_c"
  fi
fi
echo "check_zip: the zip holds what it should"
