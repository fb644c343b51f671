#!/usr/bin/env bash
# wayland_cpu.sh -- the Release game's CPU natively on Wayland (weston nested in an Xvfb, pixman,
# no GPU) beside the same game on X (a private Xvfb) and through XWayland, idle, at 800x600 and
# 1920x1080 windows and an 800x600 full screen on a 1280x1024 output.
#   bench/wayland_cpu.sh [build-dir] [seconds]   (default build-bench, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
seconds=${2:-5}
game=$(realpath "$build/craterduel")
[ -x "$game" ] || { echo "no $game: make bench builds it" >&2; exit 1; }
run=$(mktemp -d /tmp/craterduel-bench-XXXXXX)  # mode 0700, as Wayland wants
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$run"; }
trap cleanup EXIT

free_display() { local n=$1; while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done; echo "$n"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# cpu ENV... -- ANSWERS: starts the game with those answers and environment, lets it settle for two
# seconds and prints its share of one core over $seconds seconds.
cpu() {
    local answers=$1; shift
    printf '%s' "$answers" | env "$@" "$game" >/dev/null 2>"$run/game.err" &
    local pid=$!
    sleep 2
    kill -0 "$pid" 2>/dev/null || { echo "the game ended: $(cat "$run/game.err")" >&2; echo "n/a"; return; }
    local a; a=$(ticks "$pid"); sleep "$seconds"; local b; b=$(ticks "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v t=$((b - a)) -v s="$seconds" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f%%", 100 * t / hz / s }'
}

xvfb() {  # WxH -> starts an Xvfb, prints its display
    local n; n=$(free_display 170)
    Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    echo ":$n"
}

weston_on() {  # DISPLAY WxH SOCKET -> weston nested in it; prints XWayland's display
    local w=${2%x*} h=${2#*x}
    DISPLAY=$1 XDG_RUNTIME_DIR=$run weston --backend=x11-backend.so --use-pixman --xwayland --width="$w" \
        --height="$h" --socket="$3" --log="$run/$3.log" >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 100); do grep -q 'xserver listening' "$run/$3.log" 2>/dev/null && [ -e "$run/$3" ] && break; sleep 0.1; done
    sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$run/$3.log" | head -1
}

# Native Wayland's share against X's, the goal being at most 2x.
ratio() { awk -v n="${1%\%}" -v x="${2%\%}" 'BEGIN { if (x + 0 > 0 && n != "n/a") printf "%.1fx", n / x; else print "n/a" }'; }

rows=()
for size in 800x600 1920x1080; do
    w=${size%x*} h=${size#*x}
    answers="$w"$'\n'"$h"$'\n0\n'
    d=$(xvfb "$size")
    x=$(cpu "$answers" DISPLAY="$d" WAYLAND_DISPLAY= )
    # The output leaves room for the window's frame.
    d2=$(xvfb "$((w + 128))x$((h + 128))")
    xw=$(weston_on "$d2" "$((w + 128))x$((h + 128))" "w$w")
    native=$(cpu "$answers" DISPLAY= XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="w$w")
    through=$(cpu "$answers" DISPLAY="$xw" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="w$w")
    rows+=("$(printf '%-22s X %6s   Wayland native %6s (%s)   XWayland %6s' "window $size" "$x" "$native" "$(ratio "$native" "$x")" "$through")")
done
d=$(xvfb 800x600)
x=$(cpu $'800\n600\n1\n' DISPLAY="$d" WAYLAND_DISPLAY= )
d2=$(xvfb 1280x1024)
xw=$(weston_on "$d2" 1280x1024 full)
native=$(cpu $'800\n600\n1\n' DISPLAY= XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=full)
through=$(cpu $'800\n600\n1\n' DISPLAY="$xw" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=full)
rows+=("$(printf '%-22s X %6s   Wayland native %6s (%s)   XWayland %6s' "full screen 800x600" "$x" "$native" "$(ratio "$native" "$x")" "$through")")
echo "CPU of one core, idle game, ${seconds}s each (X full screen: an Xvfb of exactly 800x600; Wayland: a 1280x1024 output)"
echo "goal: native Wayland within 2x of X at the same size (in brackets)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${rows[@]}"
