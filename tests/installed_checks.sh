# The checks of an installed kurvo, shared by tests/install_test.sh (an
# install with cmake) and tests/deb_test.sh (the Debian package). Sourced:
# it gives the caller fail MESSAGE, which counts a failure in `failures`,
# and the array `missing` (tools not there, whose checks are left out).

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
missing=()

have() {
  command -v "$1" >/dev/null 2>&1
}

note_missing_tools() {
  have desktop-file-validate || missing+=("desktop-file-validate (Debian desktop-file-utils)")
  have groff || missing+=("groff (Debian groff-base)")
}

# The width and height of a PNG file, from its header.
png_size() {
  local bytes
  bytes=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${bytes:0:8}))x$((16#${bytes:8:8}))"
}

kurvo_icon_sizes=(16 32 48 64 128 256)

check_icons() {  # PREFIX
  local size file
  for size in "${kurvo_icon_sizes[@]}"; do
    file=$1/share/icons/hicolor/${size}x${size}/apps/kurvo.png
    if [ ! -f "$file" ]; then
      fail "$file was not installed"
    elif [ "$(png_size "$file")" != "${size}x${size}" ]; then
      fail "$file is $(png_size "$file"), not ${size}x${size}"
    fi
  done
}

# One 70-byte portfolio record holding SYMBOL.
portfolio_record() {  # SYMBOL
  printf '%-6s\006%-6s%-57s' "head" "$1" "tail"
}

# The installed programs run as a user runs them, in the folder RUN: a plot
# to PNG, --eval, the self-check, tikrfix on a small portfolio.
check_programs() {  # BINDIR RUN
  local kurvo=$1/kurvo tikrfix=$1/tikrfix run=$2
  rm -rf "$run" && mkdir -p "$run"

  (cd "$run" && "$kurvo" --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P' --screenshot plot.png) \
    >"$run/out" 2>&1 || fail "$kurvo: the plot ended with status $?: $(cat "$run/out")"
  [ -f "$run/plot.png" ] && [ "$(png_size "$run/plot.png")" = 640x480 ] ||
    fail "$kurvo wrote no 640x480 plot.png"
  local value
  value=$("$kurvo" --eval '(x/2) + Sin(x)' 2 2>&1)
  [ "$value" = 1.90929742683 ] || fail "$kurvo --eval gave '$value'"

  # The self-check is armed: the same file changed where the loader never
  # looks (a letter of a section's name, which every ELF file keeps, stripped
  # or not) is refused with status 3.
  local offset status
  offset=$(grep -obUa '\.shstrtab' "$kurvo" | tail -n 1 | cut -d: -f1)
  if [ -z "$offset" ]; then
    fail "$kurvo has no section names to change"
  else
    cp "$kurvo" "$run/changed"
    printf 'X' | dd of="$run/changed" bs=1 seek="$((offset + 1))" conv=notrunc status=none
    "$run/changed" --keys "" >"$run/out" 2>&1
    status=$?
    [ $status -eq 3 ] || fail "a changed copy of $kurvo ran with status $status, not 3"
    grep -q "this program file has been changed since it was built" "$run/out" ||
      fail "a changed copy of $kurvo did not say so: $(cat "$run/out")"
  fi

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
  (cd "$run" && printf 'P.DAT\nabc\nnew\nn' | "$tikrfix") >"$run/out" 2>&1 ||
    fail "$tikrfix ended with status $?"
  cmp -s "$run/P.DAT" "$run/expected.DAT" || fail "tikrfix did not change the two records"
  grep -q '^2' "$run/out" || fail "tikrfix did not count to 2: $(cat "$run/out")"
}

# The desktop entry as desktop-file-validate sees it, and the man pages
# (MANDIR/kurvo.1 or kurvo.1.gz) as groff does, without a warning.
check_desktop_and_man() {  # DESKTOP_FILE MANDIR RUN
  local run=$3 page file
  if have desktop-file-validate; then
    desktop-file-validate "$1" >"$run/out" 2>&1 || fail "desktop-file-validate: $(cat "$run/out")"
  fi
  for page in kurvo tikrfix; do
    file=$2/$page.1
    [ -f "$file" ] || file=$file.gz
    if [ ! -f "$file" ]; then
      fail "no man page $2/$page.1"
    elif have groff; then
      zcat -f "$file" | groff -ww -z -man >"$run/out" 2>&1
      [ -s "$run/out" ] && fail "groff warns about $file: $(cat "$run/out")"
    fi
  done
}
