#!/bin/sh
# Every program has a manual page with the sections a sysop looks for, and
# neither groff nor man warns about any page.
# Usage: check_man_pages.sh MAN_DIR PROGRAM...
set -u
dir=$1
shift
status=0
command -v groff >/dev/null 2>&1 || { echo "groff missing: manual pages not checked"; exit 77; }
fail() { printf '%s\n' "$*" >&2; status=1; }
for program in "$@"; do
  page=$dir/$program.1
  [ -f "$page" ] || { fail "$program: no manual page $page"; continue; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' ENVIRONMENT EXAMPLES 'SEE ALSO'; do
    grep -qE "^\.SH \"?$section\"?\$" "$page" || fail "$program: no section $section"
  done
  for name in SYSOPKIT_DRIVE_X FBBCONF TZ LANG; do
    grep -q "^\.B[R]* $name" "$page" || fail "$program: ENVIRONMENT does not name $name"
  done
  warnings=$(groff -ww -man -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$program: groff: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program: man: $warnings"
  fi
done
exit $status
