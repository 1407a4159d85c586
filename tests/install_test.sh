#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into two temporary prefixes,
# with `cmake --install` and with `cmake --install --strip`, and checks each
# as a user would find it (tests/installed_checks.sh): every file in its
# place, the installed kurvo passing its own self-check (and failing it once
# changed), a plot to PNG checked for its size and colours, --eval, tikrfix
# on a small portfolio, the desktop entry, the AppStream metainfo and the man
# pages as desktop-file-validate, appstreamcli and groff see them, and each
# program's documentation where its --help and man page say, with every
# picture it shows.
#
# Exit status 0 when all passed, 1 when anything failed, and 77 (which CTest
# shows as skipped) when all that could run passed but a tool was missing;
# the last line says which.
set -uo pipefail

build=$(cd "$1" && pwd)
cmake=${CMAKE_COMMAND:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/kurvo-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/installed_checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/installed_checks.sh"
note_missing_tools

# What the checks of each program do not look for by themselves.
installed_files=(share/doc/kurvo/docs/session.apng share/doc/tikrfix/docs/tikrfix.md)
# Left out for packages that carry the licence elsewhere (Debian's copyright).
if [ "${KURVO_INSTALL_LICENSE:-ON}" != OFF ]; then
  installed_files+=(share/doc/kurvo/LICENSE share/doc/tikrfix/LICENSE)
fi

check_prefix() {  # PREFIX
  local file
  for file in "${installed_files[@]}"; do
    [ -f "$1/$file" ] || fail "$1/$file was not installed"
  done
  check_kurvo_installed "$1" "$work/run"
  check_tikrfix_installed "$1" "$work/run"
}

"$cmake" --install "$build" --prefix "$work/plain" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
check_prefix "$work/plain"
cmp -s "$work/plain/bin/kurvo" "$build/kurvo" ||
  fail "cmake --install changed kurvo: it should be copied as the build stamped it"

"$cmake" --install "$build" --prefix "$work/stripped" --strip >"$work/install.log" 2>&1 ||
  fail "cmake --install --strip: $(cat "$work/install.log")"
check_prefix "$work/stripped"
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
