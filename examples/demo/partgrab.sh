# PARTGRAB: FBB hands it each message; a message with a 7PLUS part goes to EXTRACT.BAT.
set -eu
cd "$BBS/FBB/SYSTEM"
echo "== PARTGRAB: a message filter that hands 7PLUS parts to EXTRACT.BAT"
echo "-- partgrab without arguments prints its help (first lines):"
"$BIN/partgrab" | tr -d '\r' | sed -n '1,5p'
echo "-- M_4712.MES, a bulletin without a 7PLUS part:"
"$BIN/partgrab" ../MAIL/M_4712.MES B N1CALL ALL 4712 && echo "exit code $?"
[ -e 7PLUS ] && echo "EXTRACT.BAT ran" || echo "EXTRACT.BAT was not run"
echo "-- M_4717.MES, which carries SMALL.BIN in one part (its marker line):"
grep -a -n '^ go_' ../MAIL/M_4717.MES | cut -c1-40
"$BIN/partgrab" ../MAIL/M_4717.MES B N0CALL 7PLUS 4717 && echo "exit code $?; EXTRACT.BAT kept a copy under a name of its own:"
(cd 7PLUS && stat -c '    %A %n' -- *)
echo "-- a message file named 'x;touch\${IFS}HARM': the name is data, nothing else runs:"
cp ../MAIL/M_4717.MES 'x;touch${IFS}HARM'
"$BIN/partgrab" 'x;touch${IFS}HARM' B N0CALL ALL 1 && echo "EXTRACT.BAT has kept $(wc -l < 7PLUS/EXTRACT.LOG) copies"
[ -e HARM ] && echo "HARM was created" || echo "no file HARM"
rm -f 'x;touch${IFS}HARM'
