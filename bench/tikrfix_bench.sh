#!/usr/bin/env bash
# Times tikrfix in alternating runs, with the files in the page cache, each
# run timed by bench/spawn_timer.c (posix_spawn and waitpid, no shell
# between the clock and the process):
#
# - a 256 MiB portfolio against reading it with cat: an old symbol that no
#   record holds (a scan that writes nothing), and one that one record in a
#   thousand holds (3835 records rewritten, and the file flushed to the disk
#   before tikrfix lets it go);
# - a 64 MiB portfolio in which every record matches, against dd rewriting
#   the whole file in place (bs=1M conv=notrunc,fdatasync).
#
# Prints each run, the medians and the ratios against cat and dd.
#
# Usage: bench/tikrfix_bench.sh [path/to/tikrfix] [repetitions]
#   default tikrfix: $TIKRFIX, else build/tikrfix/tikrfix; default 5 repetitions
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tikrfix=${1:-${TIKRFIX:-$here/../build/tikrfix/tikrfix}}
repetitions=${2:-5}
size=$((256 * 1024 * 1024))
small=$((64 * 1024 * 1024))

if [[ ! -x $tikrfix ]]; then
  echo "tikrfix_bench: no tikrfix at $tikrfix; give its path as the first argument" >&2
  exit 2
fi
if ! [[ $repetitions =~ ^[1-9][0-9]*$ ]]; then
  echo "tikrfix_bench: repetitions must be a whole number above 0, not '$repetitions'" >&2
  exit 2
fi
tikrfix=$(realpath "$tikrfix")

work=$(mktemp -d "${TMPDIR:-/tmp}/tikrfix_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# tikrfix takes names of at most 20 characters: work under a short one.
cd "$work"
cc -O2 "$here/spawn_timer.c" -o spawn_timer ||
  { echo "tikrfix_bench: cannot build spawn_timer.c (Debian: gcc)" >&2; exit 2; }

# make_portfolio FILE SIZE EVERY: blocks of 1000 records of 70 bytes, the
# first of every EVERY with the symbol ABC, the others QQQ; cut to SIZE,
# which leaves a fragment of a record at the end.
make_portfolio() {
  perl -e '
    my ($size, $every) = @ARGV;
    my $block = "";
    for my $i (0 .. 999) {
      $block .= sprintf("%06d", $i) . chr(6) . ($i % $every == 0 ? "ABC   " : "QQQ   ") . ("x" x 57);
    }
    for (my $done = 0; $done < $size; $done += length $block) { print $block; }
  ' "$2" "$3" > "$1"
  truncate -s "$2" "$1"
}
file=bench.dat
every=every.dat
make_portfolio "$file" "$size" 1000
make_portfolio "$every" "$small" 1
# The new files' pages would otherwise still be going to the disk during
# the timed runs, and tikrfix's writes (and its flush) would wait for them.
sync "$file" "$every"
records=$((size / 70))
matches=$(((records + 999) / 1000))
small_records=$((small / 70))

# Reads the files once so that every timed run finds them in the page cache.
cat "$file" "$every" > /dev/null

# timed OUTPUT PROGRAM ARG...: one run, its time in nanoseconds in $took.
timed() {
  local output=$1
  shift
  took=$(./spawn_timer 1 -i dialogue.txt -o "$output" -- run "$@" | awk '{ print $2 * 1000 }')
}

# run_tikrfix FILE OLD NEW EXPECTED: one scan, its time in $took.
run_tikrfix() {
  local last
  printf '%s\n%s\n%s\nn' "$1" "$2" "$3" > dialogue.txt
  timed out.txt "$tikrfix"
  last=$(tr -d '\r' < out.txt | grep -E '^[0-9]+$' | tail -n 1 || true)
  if [[ ${last:-0} != "$4" ]]; then
    echo "tikrfix_bench: tikrfix changed ${last:-no} records of $1, expected $4" >&2
    exit 1
  fi
}

symbols=(ABC XYZ)
cat_times=()
none_times=()
match_times=()
dd_times=()
every_times=()
: > dialogue.txt
for ((run = 0; run < repetitions; run++)); do
  timed /dev/null cat "$file"
  cat_times+=("$took")

  run_tikrfix "$file" NOPE ZZZ 0
  none_times+=("$took")

  # Each run turns the symbols of the last one back, so every run rewrites
  # the same records.
  run_tikrfix "$file" "${symbols[run % 2]}" "${symbols[(run + 1) % 2]}" "$matches"
  match_times+=("$took")

  timed /dev/null dd if="$every" of="$every" bs=1M conv=notrunc,fdatasync status=none
  dd_times+=("$took")

  run_tikrfix "$every" "${symbols[run % 2]}" "${symbols[(run + 1) % 2]}" "$small_records"
  every_times+=("$took")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

echo "256 MiB: $records records, $matches matching one in a thousand;" \
  "64 MiB: $small_records records, every one matching"
for ((run = 0; run < repetitions; run++)); do
  echo "run $run: cat $(seconds "${cat_times[run]}") s," \
    "no match $(seconds "${none_times[run]}") s, 0.1% matching $(seconds "${match_times[run]}") s;" \
    "dd $(seconds "${dd_times[run]}") s, every record $(seconds "${every_times[run]}") s"
done
cat_median=$(median "${cat_times[@]}")
none_median=$(median "${none_times[@]}")
match_median=$(median "${match_times[@]}")
dd_median=$(median "${dd_times[@]}")
every_median=$(median "${every_times[@]}")
echo "median: cat $(seconds "$cat_median") s, no match $(seconds "$none_median") s," \
  "0.1% matching $(seconds "$match_median") s; dd $(seconds "$dd_median") s," \
  "every record $(seconds "$every_median") s"
awk -v c="$cat_median" -v n="$none_median" -v m="$match_median" -v d="$dd_median" \
  -v e="$every_median" 'BEGIN {
  printf "throughput against cat: no match %.2f (goal: at least 0.9), 0.1%% matching with the flush %.2f (goal: at least 0.25)\n", c / n, c / m
  printf "every record matching against dd: %.2f times dd'"'"'s time (goal: at most 1.5)\n", e / d
}'
