# The checks of an installed kurvo and tikrfix, shared by tests/install_test.sh
# (an install with cmake), tests/deb_test.sh (the Debian packages) and the
# packages' smoke test (debian/tests/smoke). Sourced: it gives the caller
# fail MESSAGE, which counts a failure in `failures`, and the array `missing`
# (tools not there, whose checks are left out).
#
# check_kurvo_installed PREFIX RUN and check_tikrfix_installed PREFIX RUN
# check everything of one program under PREFIX (/usr for the packages),
# working in the folder RUN.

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
  have appstreamcli || missing+=("appstreamcli (Debian appstream)")
  have pngtopnm || missing+=("pngtopnm (Debian netpbm)")
}

# The width and height of a PNG file, from its header.
png_size() {
  local bytes
  bytes=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${bytes:0:8}))x$((16#${bytes:8:8}))"
}

# The colours of a PNG file and how many pixels have each, one
# "R G B COUNT" a line, most common first.
png_colours() {
  pngtopnm "$1" | ppmhist -noheader | awk '{ print $1, $2, $3, $5 }'
}

kurvo_icon_sizes=(16 32 48 64 128 256)
# kurvo's AppStream id, which names its metainfo file.
kurvo_component_id=example.c_seed_6ba553e9.kurvo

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

# A plot to PNG, checked for its size and its colours, and --eval.
check_kurvo_plots() {  # KURVO RUN
  local kurvo=$1 run=$2
  (cd "$run" && "$kurvo" --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter' --screenshot typed.png &&
     "$kurvo" --keys 'Enter Alt-F "(x/2) + Sin(x)" Enter Alt-P' --screenshot plot.png) \
    >"$run/out" 2>&1 || fail "$kurvo: a plot ended with status $?: $(cat "$run/out")"
  if [ ! -f "$run/plot.png" ] || [ "$(png_size "$run/plot.png")" != 640x480 ]; then
    fail "$kurvo wrote no 640x480 plot.png"
  elif have pngtopnm; then
    # The VGA's default colours: yellow on blue, and nothing else; the curve
    # is yellow dots that the screen before Alt-P did not have.
    local colours before after
    colours=$(png_colours "$run/plot.png" | awk '{ print $1, $2, $3 }' | sort | tr '\n' ,)
    [ "$colours" = "0 0 170,255 255 85," ] ||
      fail "$kurvo's plot has the colours ${colours%,}, not blue 0 0 170 and yellow 255 255 85"
    before=$(png_colours "$run/typed.png" | awk '$1 == 255 && $2 == 255 && $3 == 85 { print $4 }')
    after=$(png_colours "$run/plot.png" | awk '$1 == 255 && $2 == 255 && $3 == 85 { print $4 }')
    [ "${after:-0}" -gt "${before:-0}" ] ||
      fail "$kurvo's plot has ${after:-0} yellow pixels, no more than the ${before:-0} before Alt-P"
  fi
  local value
  value=$("$kurvo" --eval '(x/2) + Sin(x)' 2 2>&1)
  [ "$value" = 1.90929742683 ] || fail "$kurvo --eval gave '$value'"
}

# The self-check is armed: the same file changed where the loader never
# looks (a letter of a section's name, which every ELF file keeps, stripped
# or not) is refused with status 3.
check_kurvo_self_check() {  # KURVO RUN
  local kurvo=$1 run=$2 offset status
  offset=$(grep -obUa '\.shstrtab' "$kurvo" | tail -n 1 | cut -d: -f1)
  if [ -z "$offset" ]; then
    fail "$kurvo has no section names to change"
    return
  fi
  cp "$kurvo" "$run/changed"
  printf 'X' | dd of="$run/changed" bs=1 seek="$((offset + 1))" conv=notrunc status=none
  "$run/changed" --keys "" >"$run/out" 2>&1
  status=$?
  [ $status -eq 3 ] || fail "a changed copy of $kurvo ran with status $status, not 3"
  grep -q "this program file has been changed since it was built" "$run/out" ||
    fail "a changed copy of $kurvo did not say so: $(cat "$run/out")"
}

# One 70-byte portfolio record holding SYMBOL.
portfolio_record() {  # SYMBOL
  printf '%-6s\006%-6s%-57s' "head" "$1" "tail"
}

check_tikrfix_portfolio() {  # TIKRFIX RUN
  local tikrfix=$1 run=$2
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

# The man page PAGE (MANDIR/PAGE.1 or PAGE.1.gz) as groff sees it, without a
# warning; man_page is its path, or empty when there is none.
check_man_page() {  # MANDIR PAGE RUN
  local run=$3
  man_page=$1/$2.1
  [ -f "$man_page" ] || man_page=$man_page.gz
  if [ ! -f "$man_page" ]; then
    fail "no man page $1/$2.1"
    man_page=
  elif have groff; then
    zcat -f "$man_page" | groff -ww -z -man >"$run/groff" 2>&1
    [ -s "$run/groff" ] && fail "groff warns about $man_page: $(cat "$run/groff")"
  fi
}

# The documentation is where --help and the man page say, under the names
# they give it: the folder both name (the built-in one, which under PREFIX
# is the part from share/doc/ on), and there every README.md and docs/*.md
# the page names, as it names them (not compressed).
check_doc_paths() {  # PROGRAM MAN_PAGE_FILE PREFIX
  local program=$1 page=$2 prefix=$3 help_dir page_dir name
  help_dir=$("$program" --help | grep -o '/[^ ]*/share/doc/[^ .]*' | tail -n 1)
  page_dir=$(zcat -f "$page" | grep -o '/[^ ]*/share/doc/[^ .]*' | grep -v '/copyright$' | tail -n 1)
  if [ -z "$help_dir" ] || [ "$help_dir" != "$page_dir" ]; then
    fail "$program --help names the documentation folder '$help_dir', $page '$page_dir'"
    return
  fi
  local dir=$prefix/share/doc/${help_dir#*/share/doc/}
  [ -d "$dir" ] || fail "$program's documentation folder $dir was not installed"
  for name in $({ "$program" --help; zcat -f "$page"; } | sed 's/\\-/-/g' |
                 grep -o 'README\.md\|docs/[a-z0-9-]*\.md' | sort -u); do
    [ -f "$dir/$name" ] || fail "$program names $name in $help_dir, but $dir/$name is not there"
  done
}

# Every picture the installed README and notes in DOCDIR show (Markdown's
# ![text](file)) is installed beside them.
check_doc_pictures() {  # DOCDIR
  local document picture
  while IFS= read -r -d '' document; do
    for picture in $(grep -o '!\[[^]]*\]([^)]*)' "$document" | sed 's/.*](\(.*\))/\1/'); do
      [ -f "$(dirname "$document")/$picture" ] ||
        fail "$document shows $picture, which was not installed beside it"
    done
  done < <(find "$1" -name '*.md' -print0)
}

# The desktop entry as desktop-file-validate sees it, and the AppStream
# metainfo as appstreamcli sees it (without the network, so the screenshot's
# address is not fetched), launching that desktop entry.
check_desktop_and_metainfo() {  # PREFIX RUN
  local desktop=$1/share/applications/kurvo.desktop run=$2 metainfo id launchable
  if [ ! -f "$desktop" ]; then
    fail "$desktop was not installed"
  elif have desktop-file-validate; then
    desktop-file-validate "$desktop" >"$run/out" 2>&1 || fail "desktop-file-validate: $(cat "$run/out")"
  fi
  metainfo=$1/share/metainfo/$kurvo_component_id.metainfo.xml
  if [ ! -f "$metainfo" ]; then
    fail "$metainfo was not installed"
    return
  fi
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  [ "$id" = "$kurvo_component_id" ] || fail "$metainfo is not named after its id $id"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ "$launchable" = kurvo.desktop ] || fail "$metainfo launches '$launchable', not kurvo.desktop"
  if have appstreamcli; then
    appstreamcli validate --no-net "$metainfo" >"$run/out" 2>&1 ||
      fail "appstreamcli validate $metainfo: $(cat "$run/out")"
  fi
}

# The desktop entry's command run as a desktop runs it (its Exec line, with
# nothing on standard input and its output where nobody reads it) on a
# virtual X server: kurvo's window appears, and closing it ends kurvo with
# status 0. Needs Xvfb and xdotool; without them it is left out.
check_desktop_launch() {  # DESKTOP_FILE RUN
  local desktop=$1 run=$2 command number window status
  if ! have Xvfb || ! have xdotool; then
    missing+=("Xvfb or xdotool (Debian xvfb, xdotool) for the desktop entry's window")
    return
  fi
  command=$(sed -n 's/^Exec=//p' "$desktop")
  rm -f "$run/xvfb-ready" && mkfifo "$run/xvfb-ready"
  # The server names its display once it takes clients; -noreset keeps it
  # as it is when a client leaves, so that xdotool coming and going cannot
  # make it refuse kurvo.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp \
    3>"$run/xvfb-ready" 2>"$run/xvfb.log" &
  local xvfb=$!
  if ! read -r -t 60 number <"$run/xvfb-ready" || [ -z "$number" ]; then
    fail "Xvfb did not start: $(cat "$run/xvfb.log")"
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    return
  fi
  # shellcheck disable=SC2086 # the Exec line is words, with no quoting
  (cd "$run" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$number" \
     timeout 120 $command </dev/null >"$run/launch.out" 2>&1) &
  local launched=$!
  # Whichever comes first: the window, or kurvo's end.
  DISPLAY=":$number" timeout 60 xdotool search --sync --onlyvisible --name '^kurvo - VGA$' >"$run/window" 2>/dev/null &
  local search=$! ended
  wait -n -p ended "$search" "$launched"
  status=$?
  window=$(head -n 1 "$run/window")
  if [ "$ended" = "$launched" ]; then
    fail "'$command' from $desktop ended with status $status before its window appeared: $(cat "$run/launch.out")"
  elif [ -z "$window" ]; then
    fail "'$command' from $desktop opened no window 'kurvo - VGA': $(cat "$run/launch.out")"
    kill "$launched" 2>/dev/null
    wait "$launched"
  else
    DISPLAY=":$number" xdotool windowclose "$window"
    wait "$launched"
    status=$?
    [ $status -eq 0 ] ||
      fail "'$command' ended with status $status when its window was closed: $(cat "$run/launch.out")"
  fi
  kill "$search" 2>/dev/null
  wait "$search" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}

check_kurvo_installed() {  # PREFIX RUN
  local prefix=$1 run=$2
  rm -rf "$run" && mkdir -p "$run"
  [ -f "$prefix/bin/kurvo" ] || { fail "$prefix/bin/kurvo was not installed"; return; }
  check_icons "$prefix"
  check_desktop_and_metainfo "$prefix" "$run"
  check_kurvo_plots "$prefix/bin/kurvo" "$run"
  check_kurvo_self_check "$prefix/bin/kurvo" "$run"
  check_man_page "$prefix/share/man/man1" kurvo "$run"
  if [ -n "$man_page" ]; then check_doc_paths "$prefix/bin/kurvo" "$man_page" "$prefix"; fi
  check_doc_pictures "$prefix/share/doc/kurvo"
}

check_tikrfix_installed() {  # PREFIX RUN
  local prefix=$1 run=$2
  rm -rf "$run" && mkdir -p "$run"
  [ -f "$prefix/bin/tikrfix" ] || { fail "$prefix/bin/tikrfix was not installed"; return; }
  check_tikrfix_portfolio "$prefix/bin/tikrfix" "$run"
  check_man_page "$prefix/share/man/man1" tikrfix "$run"
  if [ -n "$man_page" ]; then check_doc_paths "$prefix/bin/tikrfix" "$man_page" "$prefix"; fi
}
