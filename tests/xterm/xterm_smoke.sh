#!/usr/bin/env bash
# Runs busyplot on a sample log in a real xterm under Xvfb, checks that the
# graph is drawn (the title's blue and the bars' red in a screenshot), saves
# the screenshot, and ends the run with F10 typed into the window.
#   xterm_smoke.sh BUSYPLOT MAKE_SAMPLE_LOG SCREENSHOT.png
set -euo pipefail
busyplot=$(realpath "$1")
make_sample_log=$(realpath "$2")
out=$(realpath -m "$3")
for tool in Xvfb xterm xdotool xwd convert-im6.q16; do
  command -v "$tool" >/dev/null || { echo "xterm_smoke: $tool is missing" >&2; exit 1; }
done

dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# A free display number.
n=$((200 + $$ % 500))
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 900x560x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

"$make_sample_log" "$dir/TIMELOG.BBS" 14
LC_ALL=C.UTF-8 xterm -u8 -fa 'DejaVu Sans Mono' -fs 11 -geometry 80x25+0+0 \
  -bg black -fg grey -xrm 'XTerm*cursorBlink: false' -title busyplot-smoke \
  -e sh -c "cd '$dir' && '$busyplot'; echo \$? > '$dir/rc'" &
pids+=($!)

shot() { xwd -root -silent | convert-im6.q16 xwd:- "$1"; }
# Pixels of an exact colour in a picture.
count() { convert-im6.q16 "$1" -fill black +opaque "$2" -fill white -opaque "$2" \
            -format '%[fx:int(mean*w*h+0.5)]' info:; }

# xterm's blue (title) and red3 (bars).
ok=0
for _ in $(seq 100); do
  sleep 0.1
  shot "$dir/shot.png" 2>/dev/null || continue
  blue=$(count "$dir/shot.png" '#0000ee')
  red=$(count "$dir/shot.png" '#cd0000')
  if [ "$blue" -gt 2000 ] && [ "$red" -gt 2000 ]; then ok=1; break; fi
done
if [ "$ok" != 1 ]; then
  echo "xterm_smoke: the graph did not appear (blue=$blue red=$red pixels)" >&2
  exit 1
fi
sleep 0.3
shot "$dir/shot.png"
w=$(xdotool search --onlyvisible --name busyplot-smoke | head -1)
geometry=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
convert-im6.q16 "$dir/shot.png" -crop "${geometry}+0+0" +repage "$out"

# xterm ignores synthetic key events: type through XTEST, with the pointer
# over the window (no window manager: the focus follows the pointer).
xdotool mousemove 200 200
xdotool key F10
for _ in $(seq 50); do [ -s "$dir/rc" ] && break; sleep 0.1; done
rc=$(cat "$dir/rc" 2>/dev/null || echo none)
if [ "$rc" != 0 ]; then
  echo "xterm_smoke: F10 did not end the run with 0 (got $rc)" >&2
  exit 1
fi
echo "xterm_smoke: graph shown, screenshot in $out, F10 ended with 0"
