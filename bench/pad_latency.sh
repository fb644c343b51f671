#!/usr/bin/env bash
# pad_latency.sh -- how soon a gamepad press shows in the desktop window, beside a key press in the
# same run: the real Release game in the probe's own process under a private Xvfb (bench/pad_probe),
# a shot and a step each, keyboard and pad presses taking turns.
#   bench/pad_latency.sh [build-dir] [presses]   (default build-bench, 40)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
presses=${2:-40}
[ -x "$build/bench/pad_probe" ] || { echo "no $build/bench/pad_probe: build with -DCRATERDUEL_BENCH=ON" >&2; exit 1; }
grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" || echo "warning: $build is not a Release build" >&2

out=$(mktemp)
trap 'rm -f "$out"' EXIT
bench/xvfb_run.sh 1024x768 "$build/bench/pad_probe" "$presses" | tee "$out" >&2
read -r key_shot pad_shot key_step pad_step < <(sed -n \
    's/.*figures key_shot=\([0-9.-]*\) pad_shot=\([0-9.-]*\) key_step=\([0-9.-]*\) pad_step=\([0-9.-]*\).*/\1 \2 \3 \4/p' "$out")

echo "pad to screen beside key to screen, 800x600 window under Xvfb, $presses presses each; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-10s %14s %14s %12s\n' "" "keyboard median" "pad median" "difference"
awk -v ks="$key_shot" -v ps="$pad_shot" -v kt="$key_step" -v pt="$pad_step" 'BEGIN {
    printf "  %-10s %14.1f %14.1f %12.1f\n", "shot", ks, ps, ps - ks
    printf "  %-10s %14.1f %14.1f %12.1f\n", "step", kt, pt, pt - kt
    met = ks >= 0 && ps >= 0 && kt >= 0 && pt >= 0 && ps - ks <= 2 && pt - kt <= 2
    printf "  goal: the pad'"'"'s medians within 2 ms of the keyboard'"'"'s (a faster pad is no fault): %s\n", (met ? "met" : "NOT MET") }'
