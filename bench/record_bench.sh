#!/usr/bin/env bash
# Times a headless session of 40 plots (formulas typed at the function line,
# plotted over each other, the graph cleared after every eighth) with and
# without --record, in alternating runs, and prints the medians, their
# ratio and the recording's size. With a second kurvo (the build before a
# change, say), its recording of the same session is timed too, and the
# sizes compared.
#
#   bench/record_bench.sh [BUILD_DIR] [ROUNDS] [OTHER_KURVO]
#
# Each process is timed by bench/spawn_timer.c (posix_spawn to waitpid).
# Each kurvo is timed as a copy, as an install leaves the program (see
# plot_bench.sh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
rounds=${2:-20}
other=${3:-}
[ -x "$build/kurvo" ] || { echo "record_bench: no $build/kurvo; build first" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "record_bench: ROUNDS must be a whole number above 0, not '$rounds'" >&2; exit 2; }
[ -z "$other" ] || [ -x "$other" ] || { echo "record_bench: $other is not a program" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(realpath "$build/kurvo")" "$work/kurvo"
[ -z "$other" ] || cp "$(realpath "$other")" "$work/other"
cd "$work"
cc -O2 "$here/spawn_timer.c" -o spawn_timer ||
  { echo "record_bench: cannot build spawn_timer.c (Debian: gcc)" >&2; exit 2; }

# The session: Enter, then 40 formulas of five kinds with growing factors.
{
  echo Enter
  for ((i = 0; i < 40; ++i)); do
    k=$((i / 5 + 1))
    case $((i % 5)) in
      0) formula="Sin(x*$k/8)*$k/4" ;;
      1) formula="x^2/$k-$k" ;;
      2) formula="Cos(x)*x/$k+$k/10" ;;
      3) formula="Exp(x/$k)-$k/5" ;;
      4) formula="$k*Sin(x)/(x+$k)" ;;
    esac
    echo "Alt-F Del \"$formula\" Enter Alt-P"
    if ((i % 8 == 7)); then echo Alt-C; fi
  done
} >session.keys

programs=(-- plain ./kurvo --machine vga --keys-file session.keys
  -- record ./kurvo --machine vga --keys-file session.keys --record session.apng)
[ -z "$other" ] ||
  programs+=(-- otherplain ./other --machine vga --keys-file session.keys
    -- other ./other --machine vga --keys-file session.keys --record other.apng)
./spawn_timer "$rounds" "${programs[@]}" >times.txt
median() { awk -v what="$1" '$1 == what { print $2 }' times.txt; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
p=$(median plain)
r=$(median record)
size=$(stat -c %s session.apng)
echo "median of $rounds alternating runs (posix_spawn to waitpid), 40 plots:"
echo "  without --record: $(ms "$p") ms"
echo "  with --record:    $(ms "$r") ms, $size bytes"
awk -v p="$p" -v r="$r" 'BEGIN { printf "  record / plain = %.2f (goal: at most 3)\n", r / p }'
if [ -n "$other" ]; then
  op=$(median otherplain)
  o=$(median other)
  otherSize=$(stat -c %s other.apng)
  echo "  $other: $(ms "$op") ms without --record, $(ms "$o") ms with, $otherSize bytes"
  awk -v op="$op" -v o="$o" -v s="$size" -v t="$otherSize" 'BEGIN {
    printf "  its record / plain = %.1f; size / its size = %.3f (goal: at most 1.3)\n", o / op, s / t
  }'
fi
