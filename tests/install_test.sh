#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into two temporary prefixes,
# with `cmake --install` and with `cmake --install --strip`, and checks each
# as a user would find it: every file in its place, the installed kurvo
# passing its own self-check (and failing it once changed), a plot to PNG
# and --eval, tikrfix on a small portfolio, the desktop entry and the man
# pages as desktop-file-validate and groff see them.
#
# Exit status 0 when all passed, 1 when anything failed, and 77 (which CTest
# shows as skipped) when all that could run passed but a tool was missing;
# the reason is the last line.
set -uo pipefail

build=$(cd "$1" && pwd)
cmake=${CMAKE_COMMAND:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/kurvo-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
have() {
  command -v "$1" >/dev/null 2>&1
}
missing=()
have desktop-file-validate || missing+=("desktop-file-validate (Debian desktop-file-utils)")
have groff || missing+=("groff (Debian groff-base)")

icon_sizes=(16 32 48 64 128 256)
installed_files=(
  bin/kurvo bin/tikrfix
  share/man/man1/kurvo.1 share/man/man1/tikrfix.1
  share/applications/kurvo.desktop
  share/doc/kurvo/README.md share/doc/kurvo/LICENSE
  share/doc/kurvo/docs/host.md share/doc/kurvo/docs/tikrfix.md share/doc/kurvo/docs/self-check.md
)
for size in "${icon_sizes[@]}"; do
  installed_files+=("share/icons/hicolor/${size}x${size}/apps/kurvo.png")
done

# The width and height of a PNG file, from its header.
png_size() {
  local bytes
  bytes=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${bytes:0:8}))x$((16#${bytes:8:8}))"
}

# A portfolio of three 70-byte records, the second and third holding ABC.
portfolio_record() {  # SYMBOL
  printf '%-6s\006%-6s%-57s' "head" "$1" "tail"
}

check_prefix() {  # PREFIX
  local prefix=$1
  local file
  for file in "${installed_files[@]}"; do
    [ -f "$prefix/$file" ] || fail "$prefix/$file was not installed"
  done
  for size in "${icon_sizes[@]}"; do
    file=$prefix/share/icons/hicolor/${size}x${size}/apps/kurvo.png
    [ -f "$file" ] && [ "$(png_size "$file")" != "${size}x${size}" ] &&
      fail "$file is $(png_size "$file"), not ${size}x${size}"
  done
  local kurvo=$prefix/bin/kurvo
  local run=$work/run
  rm -rf "$run" && mkdir -p "$run"

  # The installed program runs: a plot to PNG, --eval.
  (cd "$run" && "$kurvo" --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P' --screenshot plot.png) \
    >"$run/out" 2>&1 || fail "$kurvo: the plot ended with status $?: $(cat "$run/out")"
  [ -f "$run/plot.png" ] && [ "$(png_size "$run/plot.png")" = 640x480 ] ||
    fail "$kurvo wrote no 640x480 plot.png"
  local value
  value=$("$kurvo" --eval '(x/2) + Sin(x)' 2 2>&1)
  [ "$value" = 1.90929742683 ] || fail "$kurvo --eval gave '$value'"

  # Its self-check is armed: the same file changed where the loader never
  # looks (the compiler's note in .comment) is refused with status 3.
  local offset
  offset=$(grep -obUa 'GCC: (' "$kurvo" | head -n 1 | cut -d: -f1)
  if [ -z "$offset" ]; then
    fail "$kurvo holds no compiler note to change"
  else
    cp "$kurvo" "$run/changed"
    printf 'X' | dd of="$run/changed" bs=1 seek="$offset" conv=notrunc status=none
    "$run/changed" --keys "" >"$run/out" 2>&1
    local status=$?
    [ $status -eq 3 ] || fail "a changed copy of $kurvo ran with status $status, not 3"
    grep -q "this program file has been changed since it was built" "$run/out" ||
      fail "a changed copy of $kurvo did not say so: $(cat "$run/out")"
  fi

  # tikrfix on a small portfolio.
  {
    portfolio_record XYZ
    portfolio_record ABC
    portfolio_record ABC
  } >"$run/P.DAT"
  {
    portfolio_record XYZ
    portfolio_record NEW
    portfolio_record NEW
  } >"$run/expected.DAT"
  (cd "$run" && printf 'P.DAT\nabc\nnew\nn' | "$prefix/bin/tikrfix") >"$run/out" 2>&1 ||
    fail "$prefix/bin/tikrfix ended with status $?"
  cmp -s "$run/P.DAT" "$run/expected.DAT" || fail "tikrfix did not change the two records"
  grep -q '^2' "$run/out" || fail "tikrfix did not count to 2: $(cat "$run/out")"

  if have desktop-file-validate; then
    desktop-file-validate "$prefix/share/applications/kurvo.desktop" >"$run/out" 2>&1 ||
      fail "desktop-file-validate: $(cat "$run/out")"
  fi
  if have groff; then
    local page
    for page in kurvo tikrfix; do
      groff -ww -z -man "$prefix/share/man/man1/$page.1" >"$run/out" 2>&1
      [ -s "$run/out" ] && fail "groff warns about $page.1: $(cat "$run/out")"
    done
  fi
}

# Installed as it was built, then stripped.
"$cmake" --install "$build" --prefix "$work/plain" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
check_prefix "$work/plain"
"$cmake" --install "$build" --prefix "$work/stripped" --strip >"$work/install.log" 2>&1 ||
  fail "cmake --install --strip: $(cat "$work/install.log")"
check_prefix "$work/stripped"
cmp -s "$work/plain/bin/kurvo" "$build/kurvo" ||
  fail "cmake --install changed kurvo: it should be copied as the build stamped it"
[ "$(stat -c %s "$work/stripped/bin/kurvo")" -lt "$(stat -c %s "$work/plain/bin/kurvo")" ] ||
  fail "cmake --install --strip did not strip kurvo"

if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped in part: ${missing[*]} missing; everything else passed"
  exit 77
fi
echo "installed with and without --strip: every check passed"
