#!/usr/bin/env bash
# Times one whole headless kurvo plot against gnuplot's PNG plot of the same
# formula, against /bin/true, and against bench/reference_plot.c (the same
# picture and PNG with nothing in between: what a process that does only the
# work costs), in one run with alternating repetitions, and prints the
# medians and their ratios. Each process is timed by bench/spawn_timer.c
# (posix_spawn to waitpid), so no shell's own work falls inside a figure.
#
#   bench/plot_bench.sh [BUILD_DIR] [ROUNDS]
#
# kurvo writes over the same plot.png every round, as a script run again
# does; gnuplot writes over its own g.png.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
rounds=${2:-40}
kurvo="$build/kurvo"
[ -x "$kurvo" ] || { echo "plot_bench: no $kurvo; build first" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "plot_bench: ROUNDS must be a whole number above 0, not '$rounds'" >&2; exit 2; }
command -v gnuplot >/dev/null || { echo "plot_bench: gnuplot missing (Debian: gnuplot-nox)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The program as an install leaves it: a file written whole, one after
# another. The linker's own output (written in pieces, then stamped) is
# read back more slowly at every start: its exec and its start-up
# self-check took 50 to 100 us longer on ext4 (docs/benchmarks.md).
cp "$(cd "$OLDPWD" && realpath "$kurvo")" kurvo
kurvo=$work/kurvo
cc -O2 "$here/reference_plot.c" -o reference_plot -lz -lm ||
  { echo "plot_bench: cannot build reference_plot.c (Debian: gcc, zlib1g-dev)" >&2; exit 2; }

cc -O2 "$here/spawn_timer.c" -o spawn_timer ||
  { echo "plot_bench: cannot build spawn_timer.c (Debian: gcc)" >&2; exit 2; }

# The order matters: a program that runs right after gnuplot starts slower,
# and /bin/true takes that place, as it always has here. spawn_timer starts
# each process with posix_spawn and times it to its end, with no shell in
# between; each figure it prints is a median in microseconds.
./spawn_timer "$rounds" \
  -- kurvo "$kurvo" --machine vga --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P' \
  --screenshot plot.png \
  -- gnuplot gnuplot -e "set term png size 640,480; set output 'g.png'; plot [-10:10] x/2+sin(x)" \
  -- true /bin/true \
  -- reference ./reference_plot reference.png >times.txt
median() { awk -v what="$1" '$1 == what { print $2 }' times.txt; }
k=$(median kurvo)
g=$(median gnuplot)
r=$(median reference)
t=$(median true)
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
echo "median of $rounds alternating runs (posix_spawn to waitpid):"
echo "  kurvo plot:   $(ms "$k") ms"
echo "  gnuplot png:  $(ms "$g") ms"
echo "  reference:    $(ms "$r") ms"
echo "  /bin/true:    $(ms "$t") ms"
awk -v k="$k" -v g="$g" -v r="$r" -v t="$t" 'BEGIN {
  printf "  gnuplot / kurvo     = %.1f (goal: at least 11)\n", g / k
  printf "  kurvo / true        = %.2f (goal: at most 2.3)\n", k / t
  printf "  gnuplot / reference = %.1f, reference / true = %.2f, kurvo / reference = %.2f\n", g / r, r / t, k / r
}'
