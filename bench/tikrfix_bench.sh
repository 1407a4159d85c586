#!/usr/bin/env bash
# Times tikrfix on a 1 GiB portfolio file in which one record in a thousand
# matches, against reading the same file with cat, in the same run and with
# the file in the page cache. Prints each run, the medians and their ratio.
#
# Usage: bench/tikrfix_bench.sh [path/to/tikrfix] [repetitions]
#   default tikrfix: $TIKRFIX, else build/tikrfix/tikrfix; default 3 repetitions
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tikrfix=${1:-${TIKRFIX:-$here/../build/tikrfix/tikrfix}}
repetitions=${2:-3}
size=$((1024 * 1024 * 1024))

if [[ ! -x $tikrfix ]]; then
  echo "tikrfix_bench: no tikrfix at $tikrfix; give its path as the first argument" >&2
  exit 2
fi
tikrfix=$(realpath "$tikrfix")

work=$(mktemp -d "${TMPDIR:-/tmp}/tikrfix_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# tikrfix takes names of at most 20 characters: work under a short one.
cd "$work"
file=bench.dat

# Blocks of 1000 records of 70 bytes, the first of each with the symbol ABC,
# the others QQQ; cut to 1 GiB, which leaves a fragment of a record at the end.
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

symbols=(ABC XYZ)
cat_times=()
tikrfix_times=()
for ((run = 0; run < repetitions; run++)); do
  start=$(now)
  cat "$file" > /dev/null
  cat_times+=($(($(now) - start)))

  # Each run turns the symbols of the last one back, so every run rewrites
  # the same records.
  old=${symbols[run % 2]}
  new=${symbols[(run + 1) % 2]}
  start=$(now)
  printf '%s\n%s\n%s\nn' "$file" "$old" "$new" | "$tikrfix" > out.txt
  tikrfix_times+=($(($(now) - start)))
  last=$(tr -d '\r' < out.txt | grep -E '^[0-9]+$' | tail -n 1 || true)
  if [[ $last != "$matches" ]]; then
    echo "tikrfix_bench: run $run changed ${last:-no} records, expected $matches" >&2
    exit 1
  fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

echo "file: $size bytes, $records records, $matches matching"
for ((run = 0; run < repetitions; run++)); do
  echo "run $run: cat $(seconds "${cat_times[run]}") s, tikrfix $(seconds "${tikrfix_times[run]}") s"
done
cat_median=$(median "${cat_times[@]}")
tikrfix_median=$(median "${tikrfix_times[@]}")
echo "median: cat $(seconds "$cat_median") s, tikrfix $(seconds "$tikrfix_median") s"
awk -v t="$tikrfix_median" -v c="$cat_median" 'BEGIN { printf "ratio tikrfix/cat: %.2f\n", t / c }'
