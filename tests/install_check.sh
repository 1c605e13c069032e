#!/usr/bin/env bash
# `cmake --install BUILD --strip` into a temporary prefix: the program, its
# manual page and its bash completion are there, the program has no symbols
# left and, when the build links the C++ runtime in, needs no shared
# library but the C library's; the installed program runs (without a terminal it ends with
# 254).
#   install_check.sh BUILD_DIR STATIC_RUNTIME(ON|OFF)
set -euo pipefail
build=$1
static=$2
command -v readelf >/dev/null || { echo "install_check: skipped: readelf is missing"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dir/prefix" --strip >"$dir/install.out" 2>&1 ||
  { cat "$dir/install.out"; fail "cmake --install failed"; }
program=$dir/prefix/bin/busyplot
[ -x "$program" ] || fail "bin/busyplot is not installed"
for path in share/man/man1/busyplot.1.gz share/bash-completion/completions/busyplot; do
  [ -f "$dir/prefix/$path" ] || fail "$path is not installed"
done

sections=$(readelf -S -W "$program")
if grep -Eq '\.symtab|\.debug_' <<<"$sections"; then
  fail "the installed program keeps its symbols: $(grep -Eo '\.(symtab|debug_[a-z]+)' <<<"$sections" | tr '\n' ' ')"
fi
needed=$(readelf -d -W "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "install_check: bin/busyplot, $(stat -c %s "$program") bytes, needs:" $needed
if [ "$static" = ON ]; then
  for lib in $needed; do
    case "$lib" in
      libc.so.*|libm.so.*|ld-linux*) ;;
      *) fail "the installed program needs $lib" ;;
    esac
  done
fi

status=0
"$program" </dev/null >"$dir/run.out" 2>&1 || status=$?
[ "$status" -eq 254 ] || { cat "$dir/run.out"; fail "the installed program ended with $status, not 254"; }
