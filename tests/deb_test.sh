#!/usr/bin/env bash
# deb_test.sh KURVO.deb TIKRFIX.deb: the two Debian packages as a user gets
# them. Run as root on a machine where neither is installed (.ci/run does):
# each package is installed on its own with apt-get, without what it only
# recommends, and must not bring the other; its program runs from /usr as
# tests/installed_checks.sh runs it (kurvo's also from its desktop entry, on
# a virtual X server); then it is removed and purged, and nothing of it may
# be left.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: deb_test.sh KURVO.deb TIKRFIX.deb"
  exit 2
fi
kurvo_deb=$(realpath "$1")
tikrfix_deb=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/kurvo-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/installed_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/installed_checks.sh"
note_missing_tools

for package in kurvo tikrfix; do
  if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qv "not-installed"; then
    echo "deb_test.sh: $package is installed already ($(dpkg-query -W -f='${Status}' "$package")); remove it first"
    exit 1
  fi
done

installed() {  # PACKAGE
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The checks of the package's control fields: each line is the package, the
# field, and what it must (+) or must not (-) name.
field_rules='
kurvo    Depends     + libc6
kurvo    Depends     + zlib1g
kurvo    Depends     + libsdl2-2.0-0
kurvo    Recommends  - sdl
tikrfix  Depends     + libc6
tikrfix  Depends     - sdl
tikrfix  Depends     - zlib
tikrfix  Depends     - kurvo
'
check_fields() {  # PACKAGE DEB
  local package field sign name value
  while read -r package field sign name; do
    [ "$package" = "$1" ] || continue
    value=$(dpkg-deb -f "$2" "$field")
    if [ "$sign" = + ] && ! grep -qi -- "$name" <<<"$value"; then
      fail "$1's $field ($value) names no $name"
    elif [ "$sign" = - ] && grep -qi -- "$name" <<<"$value"; then
      fail "$1's $field ($value) names $name"
    fi
  done <<<"$field_rules"
}

# Installs the package alone, runs CHECK PREFIX RUN, purges it, and looks
# for anything of it left behind.
test_package() {  # PACKAGE DEB OTHER_PACKAGE CHECK
  local package=$1 deb=$2 other=$3 check=$4 type path
  check_fields "$package" "$deb"
  # What the package holds, one "TYPE PATH" a line (d for a folder), and
  # which of its folders are not there before it.
  dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1), substr($6, 2) }' | sed 's|/$||' |
    awk '$2 != ""' >"$work/contents"
  while read -r type path; do
    [ "$type" = d ] && [ ! -e "$path" ] && echo "$path"
  done <"$work/contents" >"$work/new-folders"

  if ! (cd "$(dirname "$deb")" &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
          "./$(basename "$deb")") >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    fail "apt-get install $deb failed"
    return
  fi
  installed "$other" && fail "installing $package installed $other too"
  "$check" /usr "$work/run"

  if ! DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq "$package" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    fail "apt-get remove --purge $package failed"
  fi
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qv "not-installed" &&
    fail "$package is still known to dpkg after the purge: $(dpkg-query -W -f='${Status}' "$package")"
  while read -r type path; do
    # Folders that were there before stay; they are shared with other packages.
    [ "$type" = d ] && ! grep -qx "$path" "$work/new-folders" && continue
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge of $package"; fi
  done <"$work/contents"
}

kurvo_checks() {  # PREFIX RUN
  check_kurvo_installed "$1" "$2"
  check_desktop_launch "$1/share/applications/kurvo.desktop" "$2"
}

test_package kurvo "$kurvo_deb" tikrfix kurvo_checks
test_package tikrfix "$tikrfix_deb" kurvo check_tikrfix_installed

if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then echo "not checked: ${missing[*]} missing"; fi
echo "$(basename "$kurvo_deb") and $(basename "$tikrfix_deb"): each installed alone, run and purged; nothing of either is left"
