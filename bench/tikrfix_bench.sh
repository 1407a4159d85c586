#!/usr/bin/env bash
# Times tikrfix on a 256 MiB portfolio file against reading the same file
# with cat, in alternating runs with the file in the page cache, in two
# cases: an old symbol that no record holds (a scan that writes nothing),
# and one that one record in a thousand holds (3835 records rewritten, and
# the file flushed to the disk before tikrfix lets it go). Prints each run,
# the medians and the throughput of each case against cat's.
#
# Usage: bench/tikrfix_bench.sh [path/to/tikrfix] [repetitions]
#   default tikrfix: $TIKRFIX, else build/tikrfix/tikrfix; default 5 repetitions
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tikrfix=${1:-${TIKRFIX:-$here/../build/tikrfix/tikrfix}}
repetitions=${2:-5}
size=$((256 * 1024 * 1024))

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
file=bench.dat

# Blocks of 1000 records of 70 bytes, the first of each with the symbol ABC,
# the others QQQ; cut to 256 MiB, which leaves a fragment of a record at the
# end.
perl -e '
  my ($size) = @ARGV;
  my $block = "";
  for my $i (0 .. 999) {
    $block .= sprintf("%06d", $i) . chr(6) . ($i == 0 ? "ABC   " : "QQQ   ") . ("x" x 57);
  }
  for (my $done = 0; $done < $size; $done += length $block) { print $block; }
' "$size" > "$file"
truncate -s "$size" "$file"
# The new file's pages would otherwise still be going to the disk during the
# timed runs, and tikrfix's writes (and its flush) would wait for them.
sync "$file"
records=$((size / 70))
matches=$(((records + 999) / 1000))

now() { date +%s%N; }

# Reads the file once so that every timed run finds it in the page cache.
cat "$file" > /dev/null

# run_tikrfix OLD NEW EXPECTED: one scan, its time in nanoseconds in $took.
run_tikrfix() {
  local start last
  start=$(now)
  printf '%s\n%s\n%s\nn' "$file" "$1" "$2" | "$tikrfix" > out.txt
  took=$(($(now) - start))
  last=$(tr -d '\r' < out.txt | grep -E '^[0-9]+$' | tail -n 1 || true)
  if [[ ${last:-0} != "$3" ]]; then
    echo "tikrfix_bench: tikrfix changed ${last:-no} records, expected $3" >&2
    exit 1
  fi
}

symbols=(ABC XYZ)
cat_times=()
none_times=()
match_times=()
for ((run = 0; run < repetitions; run++)); do
  start=$(now)
  cat "$file" > /dev/null
  cat_times+=($(($(now) - start)))

  run_tikrfix NOPE ZZZ 0
  none_times+=("$took")

  # Each run turns the symbols of the last one back, so every run rewrites
  # the same records.
  run_tikrfix "${symbols[run % 2]}" "${symbols[(run + 1) % 2]}" "$matches"
  match_times+=("$took")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

echo "file: $size bytes, $records records, $matches matching one in a thousand"
for ((run = 0; run < repetitions; run++)); do
  echo "run $run: cat $(seconds "${cat_times[run]}") s," \
    "no match $(seconds "${none_times[run]}") s, 0.1% matching $(seconds "${match_times[run]}") s"
done
cat_median=$(median "${cat_times[@]}")
none_median=$(median "${none_times[@]}")
match_median=$(median "${match_times[@]}")
echo "median: cat $(seconds "$cat_median") s, no match $(seconds "$none_median") s," \
  "0.1% matching $(seconds "$match_median") s"
awk -v c="$cat_median" -v n="$none_median" -v m="$match_median" 'BEGIN {
  printf "throughput against cat: no match %.2f (goal: at least 0.9), 0.1%% matching with the flush %.2f (goal: at least 0.25)\n", c / n, c / m
}'
