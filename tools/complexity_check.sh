#!/usr/bin/env bash
# Holds the program's own sources to the house's sizes: no function above
# cognitive complexity 25 (clang-tidy's readability-function-cognitive-
# complexity, functions defined in headers included) and no source file
# above 600 lines. The program's own sources are those of every top-level
# folder with a CMakeLists.txt but the tests' and the tools' of the tests
# (tests, testing, fuzz, bench), test files (*_test.cc) left out. windows/
# is read as the Windows build compiles it, with mingw-w64's headers.
# Prints what is too large, or "ok", and fails if anything is.
#   tools/complexity_check.sh [SOURCE_DIR]
# Exits 77 (skipped) when clang-tidy is not installed.
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
cd "$root" || exit 2
max_complexity=25
max_lines=600

tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "complexity_check: skipped, clang-tidy is not installed"
  exit 77
fi

folders=()
for dir in */; do
  dir=${dir%/}
  case $dir in tests | testing | fuzz | bench | build* | out | sample) continue ;; esac
  [ -f "$dir/CMakeLists.txt" ] && folders+=("$dir")
done
mapfile -t sources < <(find "${folders[@]}" -type f \( -name '*.cc' -o -name '*.c' -o -name '*.h' \) \
                         ! -name '*_test.cc' | sort)
failed=0

# Files above the line limit.
for file in "${sources[@]}"; do
  lines=$(wc -l <"$file")
  if [ "$lines" -gt "$max_lines" ]; then
    echo "FAIL: $file has $lines lines (at most $max_lines)"
    failed=1
  fi
done

# mingw-w64's C++ library headers, which clang does not find by itself for
# the mingw target: the include folders of its g++ (the POSIX-threads one
# where both are installed, as the build prefers it).
mingw_flags=()
for gxx in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  command -v "$gxx" >/dev/null || continue
  # The definitions the build gives every Windows source (CMakeLists.txt).
  mingw_flags=(--target=x86_64-w64-mingw32 -nostdinc++ -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_CRT_RAND_S)
  while read -r dir; do
    case $dir in */c++*) mingw_flags+=(-isystem "$dir") ;; esac
  done < <("$gxx" -E -x c++ -v - </dev/null 2>&1 | sed -n '/#include <...> search starts here/,/End of search/p' |
             sed -n 's/^ //p')
  break
done

config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $max_complexity}]}"
header_filter="^$root/($(IFS='|'; echo "${folders[*]}"))/"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# measure FILE: clang-tidy's findings on FILE (and the headers it includes)
# in $scratch, one file each, with "error:" where it could not be read.
measure() {
  local file=$1 flags=(-std=c++20 "-I$root" '-DBUSYPLOT_VERSION="0"')
  case $file in
    *.c) flags=(-std=c11 "-I$root") ;;
  esac
  if [ "${file%%/*}" = windows ]; then
    if [ ${#mingw_flags[@]} -eq 0 ]; then
      echo "skipped: $file (no mingw-w64 g++ for the Windows headers)" >"$scratch/$(echo "$file" | tr / _).out"
      return 0
    fi
    flags+=("${mingw_flags[@]}")
  fi
  "$tidy" --quiet --checks='-*,readability-function-cognitive-complexity' --config="$config" \
    --header-filter="$header_filter" "$file" -- "${flags[@]}" >"$scratch/$(echo "$file" | tr / _).out" 2>&1 ||
    echo "error: clang-tidy failed on $file" >>"$scratch/$(echo "$file" | tr / _).out"
}
export -f measure
export tidy config header_filter scratch root
export mingw_flags_list="${mingw_flags[*]}"

jobs=$(nproc 2>/dev/null || echo 2)
for file in "${sources[@]}"; do
  case $file in *.h) continue ;; esac  # measured where they are included
  echo "$file"
done | xargs -P "$jobs" -I{} bash -c 'mingw_flags=($mingw_flags_list); measure "$1"' _ {}

findings=$(cat "$scratch"/*.out 2>/dev/null | sed "s|$root/||" |
           grep -E 'readability-function-cognitive-complexity|error:|^skipped:' | sort -u)
if grep -q 'readability-function-cognitive-complexity' <<<"$findings"; then
  echo "FAIL: functions above cognitive complexity $max_complexity:"
  grep 'readability-function-cognitive-complexity' <<<"$findings" |
    sed -E 's/^([^:]*:[0-9]+):[0-9]+: warning: function (.*) has cognitive complexity of ([0-9]+).*/  \1 \2 (\3)/'
  failed=1
fi
if grep -q 'error:' <<<"$findings"; then
  echo "FAIL: sources clang-tidy could not read:"
  grep 'error:' <<<"$findings" | sed 's/^/  /'
  failed=1
fi
grep '^skipped:' <<<"$findings"

if [ "$failed" -eq 0 ]; then
  echo "ok: ${#sources[@]} sources in ${folders[*]}: no function above cognitive complexity $max_complexity, no file above $max_lines lines"
fi
exit "$failed"
