#!/bin/sh
# The cron line and the systemd units for DEDEZO, run as shipped: the cron
# line's command with cron's bare environment, and the units through
# systemd-analyze verify. Where the examples name the installed
# /usr/libexec/sysopkit/dedezo-hourly, this runs the same script from the
# source tree, with DEDEZO pointing at the built program.
# Usage: check_schedule.sh SOURCE_DIR BIN_DIR
set -u
top=$1
src=$1/examples/schedule
dedezo=$2/dedezo
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { printf '%s\n' "$*" >&2; status=1; }

# The cron file: its variable lines, and its one job line with its schedule,
# its user and its command.
cron=$src/sysopkit-dedezo.cron
job=$(grep -v '^#' "$cron" | grep -v '^[A-Z_]*=' | grep .)
set -f
set -- $job
set +f
[ "$1 $2 $3 $4 $5 $6" = "0 * * * * root" ] || fail "cron: not hourly as root: $job"
command=$7
case $command in /*) ;; *) fail "cron: the command is no absolute path: $command" ;; esac
[ "$command" = /usr/libexec/sysopkit/dedezo-hourly ] || fail "cron: runs $command"
grep -qx 'SYSOPKIT_DRIVE_C=/var/ax25/fbb/fbbdos' "$cron" || fail "cron: drive C is not FBB's"
grep -qx 'Environment=SYSOPKIT_DRIVE_C=/var/ax25/fbb/fbbdos' "$src/dedezo.service" || fail "service: drive C is not FBB's"
grep -qx "ExecStart=$command" "$src/dedezo.service" || fail "service: does not run $command"

# As cron runs it: PATH=/usr/bin:/bin and nothing else but the file's variables.
as_cron() {
  env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME=/root SYSOPKIT_DRIVE_C="$scratch/c" DEDEZO="$dedezo" \
    /bin/sh -c "$src/dedezo-hourly" >"$scratch/out" 2>"$scratch/err"
}
mkdir -p "$scratch/c/FBB/SYSTEM/LANG"
printf '%-60s' 'Zachte heelmeesters maken stinkende wonden.' > "$scratch/c/FBB/SPREUKEN.TXT"
as_cron
code=$?
[ $code -eq 0 ] || fail "a good run exits $code"
[ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "a good run says something: $(cat "$scratch/out" "$scratch/err")"
grep -q 'Zachte heelmeesters' "$scratch/c/FBB/SYSTEM/LANG/NEDERLAN.ENT" || fail "no saying written"

# A failure: DEDEZO's error screen, readable, on standard error, and exit 1.
rm -r "$scratch/c/FBB/SYSTEM/LANG"
as_cron
code=$?
[ $code -eq 1 ] || fail "a failed run exits $code"
[ ! -s "$scratch/out" ] || fail "a failed run writes on standard output"
grep -q "Controleer dat alle files in de juist directory's staan" "$scratch/err" || fail "no report: $(cat "$scratch/err")"
grep -q 'ERROR' "$scratch/err" || fail "the report lacks its ERROR rule"
if LC_ALL=C grep -q "$(printf '[\200-\377]')" "$scratch/err" && ! iconv -f UTF-8 -t UTF-8 "$scratch/err" >/dev/null 2>&1; then
  fail "the report is not UTF-8"
fi
env -i PATH=/usr/bin:/bin SYSOPKIT_DRIVE_C="$scratch/c" DEDEZO="$scratch/none" /bin/sh -c "$src/dedezo-hourly" 2>"$scratch/err"
[ $? -eq 1 ] || fail "a missing dedezo is no failure"

# The units, with the script's installed path taken from the source tree.
if command -v systemd-analyze >/dev/null 2>&1; then
  mkdir "$scratch/units"
  sed "s|^ExecStart=$command|ExecStart=$src/dedezo-hourly|" "$src/dedezo.service" > "$scratch/units/dedezo.service"
  cp "$src/dedezo.timer" "$scratch/units/"
  # Documentation=man:dedezo(1) is looked up: the page from the source tree.
  mkdir -p "$scratch/man/man1"
  cp "$top/man/dedezo.1" "$scratch/man/man1/"
  out=$(MANPATH="$scratch/man" systemd-analyze verify "$scratch/units/dedezo.service" "$scratch/units/dedezo.timer" 2>&1) ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify warns: $out"
  grep -qx 'OnCalendar=hourly' "$src/dedezo.timer" || fail "timer: not hourly"
else
  echo "systemd-analyze missing: units not verified"
fi
exit $status
