#!/usr/bin/env bash
# Runs the console driver under wine in a tmux pane of 80 x 25, the console
# that wine gives a program on a tty, and reports what it printed.
#   console_test.sh CONSOLE_DRIVER_EXE BUSYPLOT_EXE
# Exits 77 (skipped) when tmux or wine is missing.
set -u
driver=$1 busyplot=$2
for tool in tmux wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/busyplot-console.XXXXXX")
socket=busyplot-console-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
# The server takes this environment (WINEPREFIX, WINEDEBUG) for the pane.
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "wine '$driver' '$busyplot' >'$scratch/out' 2>'$scratch/err'; echo \$? >'$scratch/rc'"
for _ in $(seq 1 2400); do
  [ -s "$scratch/rc" ] && break
  sleep 0.1
done
cat "$scratch/out" 2>/dev/null
if [ ! -s "$scratch/rc" ]; then
  echo "the console driver did not finish"
  exit 1
fi
rc=$(cat "$scratch/rc")
[ "$rc" = 0 ] || { echo "exit code $rc"; cat "$scratch/err"; }
exit "$rc"
