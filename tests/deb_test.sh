#!/usr/bin/env bash
# deb_test.sh KURVO.deb: the Debian package as a user gets it. Run as root
# on a machine where kurvo is not installed (.ci/run does): the package is
# installed with apt-get, its programs run from /usr as
# tests/installed_checks.sh runs them, then it is removed and purged, and
# nothing of it may be left.
set -uo pipefail

deb=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kurvo-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/installed_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/installed_checks.sh"
note_missing_tools

if dpkg-query -W -f='${Status}\n' kurvo 2>/dev/null | grep -qv "not-installed"; then
  echo "deb_test.sh: kurvo is installed already ($(dpkg-query -W -f='${Status}' kurvo)); remove it first"
  exit 1
fi

# What the package holds, one "TYPE PATH" a line (d for a folder), and
# which of its folders are not there before it.
dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1), substr($6, 2) }' | sed 's|/$||' |
  awk '$2 != ""' >"$work/contents"
while read -r type path; do
  [ "$type" = d ] && [ ! -e "$path" ] && echo "$path"
done <"$work/contents" >"$work/new-folders"

fields() {  # FIELD
  dpkg-deb -f "$deb" "$1"
}
[ "$(fields Recommends)" = libsdl2-2.0-0 ] || fail "Recommends: $(fields Recommends)"
for library in libc6 zlib1g; do
  fields Depends | grep -q "$library" || fail "Depends: $(fields Depends) names no $library"
done
if fields Depends | grep -qi sdl; then
  fail "Depends: $(fields Depends) names SDL, which kurvo loads only for a window"
fi

if ! (cd "$(dirname "$deb")" &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")") \
      >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  echo "deb_test.sh: apt-get install $deb failed"
  exit 1
fi
for file in /usr/bin/kurvo /usr/bin/tikrfix /usr/share/applications/kurvo.desktop \
            /usr/share/doc/kurvo/copyright /usr/share/doc/kurvo/docs/host.md; do
  [ -f "$file" ] || [ -f "$file.gz" ] || fail "$file was not installed"
done
check_icons /usr
check_programs /usr/bin "$work/run"
check_desktop_and_man /usr/share/applications/kurvo.desktop /usr/share/man/man1 "$work/run"

if ! DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kurvo >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  fail "apt-get remove --purge kurvo failed"
fi
dpkg-query -W -f='${Status}\n' kurvo 2>/dev/null | grep -qv "not-installed" &&
  fail "kurvo is still known to dpkg after the purge: $(dpkg-query -W -f='${Status}' kurvo)"
while read -r type path; do
  # Folders that were there before stay; they are shared with other packages.
  [ "$type" = d ] && ! grep -qx "$path" "$work/new-folders" && continue
  if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge"; fi
done <"$work/contents"

if [ $failures -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then echo "not checked: ${missing[*]} missing"; fi
echo "$(basename "$deb"): installed, run and purged; nothing of it is left"
