#!/usr/bin/env bash
# key_latency.sh -- how soon a key press shows in the desktop window: the real Release game under a
# private Xvfb, a shot and a step timed apart (bench/key_probe), side by side with the floor of a
# fixed 60 Hz that reads the input once a frame, and with the game as it was before the loop read
# its input after the frame's wait (built from that commit, when this clone has it).
#   bench/key_latency.sh [build-dir] [presses]   (default build-bench, 40)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
presses=${2:-40}
# The last commit whose loop read the keys, drew, and only then waited for the frame's time.
old_order=58874fa99a31482fdd205260ca642cbcfe822379
[ -x "$build/bench/key_probe" ] || { echo "no $build/bench/key_probe: build with -DCRATERDUEL_BENCH=ON" >&2; exit 1; }
grep -q 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" || echo "warning: $build is not a Release build" >&2

out=$(mktemp)
trap 'rm -f "$out"' EXIT
probe() {  # game -> "shot shot_p90 step step_p90", the probe's report shown as it runs
    bench/xvfb_run.sh 1024x768 "$build/bench/key_probe" "$1" "$presses" | tee "$out" >&2
    sed -n 's/.*figures shot=\([0-9.-]*\) shot_p90=\([0-9.-]*\) step=\([0-9.-]*\) step_p90=\([0-9.-]*\).*/\1 \2 \3 \4/p' "$out"
}

rows=()
if git cat-file -e "$old_order^{commit}" 2>/dev/null; then
    old=$build/old-order
    if [ ! -x "$old/build/craterduel" ]; then
        echo "building the old order from ${old_order:0:12} in $old" >&2
        rm -rf "$old/src" && mkdir -p "$old/src"
        git archive "$old_order" | tar -x -C "$old/src"
        cmake -S "$old/src" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$old/build" --target craterduel >/dev/null
    fi
    rows+=("old order (${old_order:0:7})|$(probe "$old/build/craterduel")")
else
    echo "commit ${old_order:0:12} is not in this clone: the old order is left out" >&2
fi
read -r shot shot90 step step90 < <(probe "$build/craterduel")
rows+=("this build|$shot $shot90 $step $step90")

echo "key to screen in an 800x600 window under Xvfb, $presses presses each; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-28s %12s %8s %12s %8s\n' "" "shot median" "p90" "step median" "p90"
printf '  %-28s %12s %8s %12s %8s\n' "floor (60 Hz, one read/frame)" "8.3" "" "25.0" ""
for row in "${rows[@]}"; do
    # shellcheck disable=SC2086
    printf '  %-28s %12s %8s %12s %8s\n' "${row%%|*}" ${row#*|}
done
awk -v s="$shot" -v t="$step" 'BEGIN {
    printf "  goals: shot median <= 10 ms: %s; step median <= 27 ms: %s\n",
           (s >= 0 && s <= 10 ? "met" : "NOT MET"), (t >= 0 && t <= 27 ? "met" : "NOT MET") }'
