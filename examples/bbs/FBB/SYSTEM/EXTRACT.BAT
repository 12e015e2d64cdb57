# EXTRACT.BAT - run by PARTGRAB when a message holds a 7PLUS part (or a
# 7PLUS error, correction or information file). It runs as a shell script,
# in PARTGRAB's directory, with the message file's name as its only
# argument, $1, exactly as FBB gave it. Always write "$1" in quotes.
#
# It keeps a copy of the message in a 7PLUS directory and logs it there; when
# a 7PLUS decoder is installed, the decoder takes the parts out of the copy
# and decodes every set that is complete. On FBB for Linux that directory is
# in FBB's data directory (fbbgetconf data), never beside this script in the
# filter directory under /usr; on a DOS-style tree without an FBB
# configuration, it is beside this script. A copy that cannot be made is
# said on standard error, which goes to xfbbd's log.
#
# FBB hands every message over in one of a few scratch files that it uses
# again and again (binmail/temp.NN on Linux), so each copy gets a name of its
# own: mktemp makes a new file that no other copy, and no other run of this
# script, can have taken. Copies are for the sysop and FBB's group only.
umask 027
PATH=$PATH:/usr/sbin:/usr/bin:/sbin:/bin
message=$1
fail() {
  echo "EXTRACT.BAT: $1: no copy kept of $message" >&2
  exit 0
}
if data=$(fbbgetconf data 2>/dev/null) && [ -n "$data" ]; then
  store=$(echo "$data" | head -n 1)/7PLUS
else
  store=7PLUS
fi
mkdir -p "$store" || fail "cannot make $store"
case $(cd "$store" && pwd -P)/ in
  /usr/*) fail "$store lies under /usr" ;;
esac
copy=$(mktemp "$store/msg-$(date '+%Y%m%d-%H%M%S')-XXXXXX") || fail "cannot create a file in $store"
if ! cat -- "$1" > "$copy"; then
  rm -f -- "$copy"
  fail "cannot write $copy"
fi
chmod 640 "$copy"
name=$(basename -- "$copy")
printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M')" "$name" >> "$store/EXTRACT.LOG"

if command -v 7plus >/dev/null 2>&1; then
  cd "$store" || exit 0
  # -x takes the 7PLUS parts out of a text file; then try each set's first part.
  7plus -x "$name" </dev/null >/dev/null 2>&1
  for first in *.p01 *.7pl; do
    [ -f "$first" ] && 7plus "$first" </dev/null >/dev/null 2>&1
  done
fi
exit 0
