#!/usr/bin/env bash
# WEEDOUT on the sample BBS: the user list sorted and purged of those who
# have not connected for 13 weeks, on 15 June 1994 (the date set by faketime).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
BIN=${BIN:-$top/build/bin}
if [ -z "${BBS:-}" ]; then
  BBS=$(mktemp -d)
  trap 'rm -rf "$BBS"' EXIT
  cp -r "$top/examples/bbs/." "$BBS"
fi
export SYSOPKIT_DRIVE_C=$BBS
show() { tr -d '\r' | iconv -f CP437 -t UTF-8 2>/dev/null || cat; }
calls() { python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
print(" ".join(d[i:i+7].rstrip(b"\0").decode() + ("-%d" % d[i+7] if d[i+7] else "") or "(erased)"
               for i in range(0, len(d), 360)))' "$1"; }

echo "== weedout: sorting the user list C:\\FBB\\SYSTEM\\INF.SYS"
cd "$BBS/FBB"
echo "before: $(calls SYSTEM/INF.SYS)"
at_time "@1994-06-15 08:00:00" "$BIN/weedout" 13 | show
echo "after:  $(calls SYSTEM/INF.SYS)"
echo "files:  $(cd SYSTEM && echo INF.*)"
