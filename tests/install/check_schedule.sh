#!/bin/sh
# The cron line and the systemd units for DEDEZO, run as shipped against a
# test FBB: the cron line's command in cron's bare environment with the
# file's own variables, the service's command with its Environment= lines,
# and the units through systemd-analyze verify. FBBCONF names the test FBB's
# configuration in every run, standing for /etc/ax25/fbb/fbb.conf, so this
# machine's own FBB is never seen. Where the examples name the installed
# /usr/libexec/sysopkit/dedezo-hourly, this runs the same script from the
# source tree, with DEDEZO pointing at the built program.
# Usage: check_schedule.sh SOURCE_DIR BIN_DIR
set -u
top=$(cd "$1" && pwd)
src=$top/examples/schedule
dedezo=$2/dedezo
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { printf '%s\n' "$*" >&2; status=1; }
installed=/usr/libexec/sysopkit/dedezo-hourly

# The cron file: its variable lines, and its one job line with its schedule,
# its user and its command.
cron=$src/sysopkit-dedezo.cron
cron_vars=$(grep -v '^#' "$cron" | grep '^[A-Za-z_][A-Za-z0-9_]*=')
job=$(grep -v '^#' "$cron" | grep -v '^[A-Za-z_][A-Za-z0-9_]*=' | grep .)
set -f
set -- $job
set +f
[ "$1 $2 $3 $4 $5 $6" = "0 * * * * root" ] || fail "cron: not hourly as root: $job"
[ "$7" = "$installed" ] || fail "cron: runs $7"

service=$src/dedezo.service
service_vars=$(sed -n 's/^Environment=//p' "$service")
grep -qx "ExecStart=$installed" "$service" || fail "service: does not run $installed"

# FBB on Linux needs no drive C:, and the FBB is the one xfbbd reads: neither
# example may map a drive or name another configuration.
for vars in "$cron_vars" "$service_vars"; do
  case $vars in *SYSOPKIT_DRIVE_*|*FBBCONF*) fail "an example sets: $vars" ;; esac
done

# A test FBB: its configuration names its config directory, which holds the
# sayings and the language folder, as xfbbd's does.
fbb=$scratch/fbb
mkdir -p "$fbb/etc/lang" "$fbb/data"
printf 'config = %s\ndata = %s\n' "$fbb/etc" "$fbb/data" > "$fbb/fbb.conf"
printf '%-60s' 'Zachte heelmeesters maken stinkende wonden.' > "$fbb/etc/spreuken.txt"

# The job with the environment cron gives it (PATH=/usr/bin:/bin, the file's
# variables) or systemd gives it (its default PATH, the unit's Environment=).
as_cron() {
  # shellcheck disable=SC2086  # the file's variables, one word each
  env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME=/root FBBCONF="$fbb/fbb.conf" DEDEZO="$dedezo" $cron_vars \
    /bin/sh -c "$src/dedezo-hourly" >"$scratch/out" 2>"$scratch/err"
}
as_service() {
  # shellcheck disable=SC2086
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin FBBCONF="$fbb/fbb.conf" \
    DEDEZO="$dedezo" $service_vars "$src/dedezo-hourly" >"$scratch/out" 2>"$scratch/err"
}

# A good run, each way: silent, exit 0, and the saying in the very file xfbbd
# opens, lang/nederlan.ent in the config directory.
for run in as_cron as_service; do
  rm -f "$fbb/etc/lang/"*
  $run
  code=$?
  [ $code -eq 0 ] || fail "$run: a good run exits $code"
  [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "$run: a good run says something: $(cat "$scratch/out" "$scratch/err")"
  grep -q 'Zachte heelmeesters' "$fbb/etc/lang/nederlan.ent" 2>/dev/null || fail "$run: no saying in lang/nederlan.ent"
done
# Nothing else is left behind: no scratch text, nothing in the data directory;
# only the lock file beside the text stays, for the next run.
left=$(cd "$fbb" && find . -type f | sort | tr '\n' ' ')
[ "$left" = "./etc/lang/nederlan.ent ./etc/lang/nederlan.lck ./etc/spreuken.txt ./fbb.conf " ] || fail "files left: $left"

# A failure: DEDEZO's error screen, readable, on standard error, and exit 1.
rm -r "$fbb/etc/lang"
as_cron
code=$?
[ $code -eq 1 ] || fail "a failed run exits $code"
[ ! -s "$scratch/out" ] || fail "a failed run writes on standard output"
grep -q "Controleer dat alle files in de juist directory's staan" "$scratch/err" || fail "no report: $(cat "$scratch/err")"
grep -q 'ERROR' "$scratch/err" || fail "the report lacks its ERROR rule"
if LC_ALL=C grep -q "$(printf '[\200-\377]')" "$scratch/err" && ! iconv -f UTF-8 -t UTF-8 "$scratch/err" >/dev/null 2>&1; then
  fail "the report is not UTF-8"
fi
mkdir "$fbb/etc/lang"

# No FBB found (FBB not installed, or FBBCONF naming a missing file): a
# failure too, never a silent one.
env -i PATH=/usr/bin:/bin FBBCONF="$scratch/none.conf" DEDEZO="$dedezo" /bin/sh -c "$src/dedezo-hourly" >"$scratch/out" 2>"$scratch/err"
code=$?
[ $code -eq 1 ] || fail "a run without FBB exits $code"
grep -q "Controleer dat alle files" "$scratch/err" || fail "a run without FBB reports nothing: $(cat "$scratch/err")"
env -i PATH=/usr/bin:/bin FBBCONF="$fbb/fbb.conf" DEDEZO="$scratch/none" /bin/sh -c "$src/dedezo-hourly" 2>"$scratch/err"
[ $? -eq 1 ] || fail "a missing dedezo is no failure"

# The units, with the script's installed path taken from the source tree.
if command -v systemd-analyze >/dev/null 2>&1; then
  mkdir "$scratch/units"
  sed "s|^ExecStart=$installed|ExecStart=$src/dedezo-hourly|" "$service" > "$scratch/units/dedezo.service"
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
