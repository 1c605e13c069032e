#!/usr/bin/env bash
# Ctrl-C typed on the terminal of the console that wine gives busyplot.exe
# (a tmux pane of 80 x 25): the program ends as on the PC, "^C" at the
# cursor and exit code 255, TIMELOG.BBS untouched. (The console driver
# types Ctrl-C as a key record into the console; this is the byte from
# the terminal, which wine turns into the console's Ctrl-C event.)
#   tty_ctrl_c_test.sh BUSYPLOT_EXE MAKE_SAMPLE_LOG_EXE
# Exits 77 (skipped) when tmux or wine is missing.
set -u
exe=$(realpath "$1") make_log=$(realpath "$2")
for tool in tmux wine; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/busyplot-ctrl-c.XXXXXX")
socket=busyplot-ctrl-c-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; tmux -L "$socket" capture-pane -p 2>/dev/null | head -5; exit 1; }

(cd "$scratch" && wine "$make_log" TIMELOG.BBS 14 </dev/null >/dev/null 2>&1) || fail "make_sample_log.exe failed"
cp "$scratch/TIMELOG.BBS" "$scratch/before"
# The server takes this environment (WINEPREFIX, WINEDEBUG) for the pane.
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$scratch' && wine '$exe' 2>'$scratch/err'; echo \$? >'$scratch/rc'; sleep 60"

shown=false
for _ in $(seq 1 300); do
  if tmux -L "$socket" capture-pane -p | grep -q 'Percentage of hourly system usage'; then shown=true; break; fi
  sleep 0.1
done
$shown || fail "the graph did not come up"
tmux -L "$socket" send-keys C-c
for _ in $(seq 1 200); do
  [ -s "$scratch/rc" ] && break
  sleep 0.1
done
[ -s "$scratch/rc" ] || fail "busyplot.exe did not end after Ctrl-C"
rc=$(cat "$scratch/rc")
[ "$rc" = 255 ] || fail "exit code $rc after Ctrl-C, not 255: $(cat "$scratch/err")"
tmux -L "$socket" capture-pane -p | grep -q '\^C' || fail "no ^C on the screen"
cmp -s "$scratch/before" "$scratch/TIMELOG.BBS" || fail "TIMELOG.BBS changed"
echo "Ctrl-C on wine's tty: ^C, exit code 255, the log untouched"
