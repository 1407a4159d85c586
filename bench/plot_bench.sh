#!/usr/bin/env bash
# Times one whole headless kurvo plot against gnuplot's PNG plot of the same
# formula and against /bin/true, in one run with alternating repetitions, and
# prints the ratios.
#
#   bench/plot_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=${1:-build}
rounds=${2:-20}
kurvo="$build/kurvo"
[ -x "$kurvo" ] || { echo "plot_bench: no $kurvo; build first" >&2; exit 2; }
command -v gnuplot >/dev/null || { echo "plot_bench: gnuplot missing (Debian: gnuplot-nox)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
kurvo=$(cd "$OLDPWD" && realpath "$kurvo")

run_kurvo() {
  "$kurvo" --machine vga --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P' --screenshot plot.png >/dev/null
}
run_gnuplot() {
  gnuplot -e "set term png size 640,480; set output 'g.png'; plot [-10:10] x/2+sin(x)" >/dev/null 2>&1
}
run_true() { /bin/true; }

# Timed with $EPOCHREALTIME, which needs no fork: an external `date` inside
# the interval would add a process start to every sample.
declare -A total=([kurvo]=0 [gnuplot]=0 [true]=0)
for _ in $(seq "$rounds"); do
  for what in kurvo gnuplot true; do
    start=${EPOCHREALTIME/./}
    "run_$what"
    end=${EPOCHREALTIME/./}
    total[$what]=$((total[$what] + (10#$end - 10#$start) * 1000))
  done
done

ms() { awk -v ns="$1" -v n="$rounds" 'BEGIN { printf "%.2f", ns / n / 1e6 }'; }
echo "mean of $rounds alternating runs:"
echo "  kurvo plot:   $(ms "${total[kurvo]}") ms"
echo "  gnuplot png:  $(ms "${total[gnuplot]}") ms"
echo "  /bin/true:    $(ms "${total[true]}") ms"
awk -v k="${total[kurvo]}" -v g="${total[gnuplot]}" -v t="${total[true]}" 'BEGIN {
  printf "  gnuplot / kurvo = %.1f (goal: at least 10)\n", g / k
  printf "  kurvo / true    = %.1f (goal: at most 3)\n", k / t
}'
