#!/usr/bin/env bash
# tools/make-demo-install in a private HOME: what a first call makes, that a
# second call keeps what the user did with it, and that an installation or
# export tree it did not make is never written, --force included.
#
#   tests/app/check_demo_install.sh SOURCE_DIR
set -euo pipefail

src=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)
make_demo="$src/tools/make-demo-install"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
same() { [ "$1" = "$2" ] || { echo "      got:      $1"; echo "      expected: $2"; return 1; }; }
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
q() { sqlite3 "$@"; }

# --- a first call in an empty home. The planetary file is placed beforehand
# so that it is kept rather than computed (its generator has tests of its own).
export HOME="$work/home"
root=$HOME/VXLv12 v10=$HOME/VXL/V12Exports
mkdir -p "$root/Common"
printf 'stand-in' > "$root/Common/PJ2000.DAT"
"$make_demo" > "$work/first.log"

check "ROOTDIRS.INI names the root" same "$(cat "$root/IniFiles/ROOTDIRS.INI")" "[ROOTDIRS]
VXLRootDir=$root/"
check "every database and its template" same \
  "$(cd "$root/Databases" && ls *.sdb | wc -l) $(cd "$root/Databases/EmptyDB" && ls *.sdb | wc -l)" "12 12"
check "the orbit of Eros alone in mpcorb" same \
  "$(q "$root/Databases/asteroids.sdb" 'SELECT Number, Name, OscDate FROM mpcorb')" "433|Eros|2460380.5"
check "the planetary file placed before is kept" same "$(cat "$root/Common/PJ2000.DAT")" "stand-in"
check "the OpenSSL links point at libraries" test -e "$root/Programs/libcrypto.so" -a -e "$root/Programs/libssl.so"
check "the folders the program writes first" test -d "$root/Logs" -a -d "$root/IniFiles/Forms"
check "the export tree's files" same \
  "$(ls "$v10/Photometry" | wc -l) $(ls "$v10/AAVSO" | wc -l) $(ls "$v10/DoubleStars" | wc -l)" "4 8 2"
check "the photometry sessions are named after Eros" grep -q '^DATA=1;433 Eros;' "$v10/Photometry/Demo_0001_SESS.ini"
check "every other kind has something to import" same \
  "$(ls "$v10/Astrometry" | tr '\n' ' ')|$(ls "$v10/Profiles" | wc -l)|$(ls "$v10/IniFiles/Common")|$(ls "$v10/Equipment" | tr '\n' ' ')" \
  "Demo_Eros_AST.ini Demo_Vesta_AST.ini |3|Transforms.Ini|CameraGroupsDemo.csv CameraUpdatesDemo.sql TelescopeGroupsDemo.csv TelescopeUpdatesDemo.sql "
check "the lookup lists are filled" same \
  "$(q "$root/Databases/lookups.sdb" 'SELECT (SELECT count(*) FROM magband_lookup), (SELECT count(*) FROM filter_lookup), (SELECT count(*) FROM ciband_lookup), (SELECT count(*) FROM flunits_Lookup)')" "8|5|4|3"

# --- the user imports and marks a file processed; a second call keeps both.
q "$root/Databases/photometry.sdb" "CREATE TABLE kept (x); INSERT INTO kept VALUES (42);"
mv "$v10/Photometry/Demo_0001_SESS.ini" "$v10/Photometry/Demo_0001_SESS_P.ini"
mv "$v10/Astrometry/Demo_Eros_AST.ini" "$v10/Astrometry/Demo_Eros_AST_P.ini"
rm "$root/Databases/lookups.sdb"
"$make_demo" > "$work/second.log"
check "a second call keeps the imported rows" same "$(q "$root/Databases/photometry.sdb" 'SELECT x FROM kept')" "42"
check "a second call keeps the processed marks" same \
  "$(ls "$v10/Photometry" | tr '\n' ' ')" "Demo_0001_OBS.ini Demo_0001_SESS_P.ini Demo_0002_OBS.ini Demo_0002_SESS.ini "
check "a second call adds no second orbit" same "$(q "$root/Databases/asteroids.sdb" 'SELECT count(*) FROM mpcorb')" "1"
check "a second call makes what went missing" test -s "$root/Databases/lookups.sdb"
check "a processed astrometry file is not put back" same "$(ls "$v10/Astrometry" | tr '\n' ' ')" \
  "Demo_Eros_AST_P.ini Demo_Vesta_AST.ini "
check "the lists of a remade lookups database are filled" same \
  "$(q "$root/Databases/lookups.sdb" 'SELECT count(*) FROM magband_lookup')" "8"

# --- an installation and an export tree of the user's own, in any case.
export HOME="$work/user"
mkdir -p "$HOME/VXLv12/DATABASES" "$HOME/VXLv12/IniFiles" "$HOME/VXL/V12Exports/photometry"
printf 'data' > "$HOME/VXLv12/DATABASES/Photometry.SDB"
printf '[ROOTDIRS]\r\nVXLRootDir=C:\\VXLv12\\\r\n' > "$HOME/VXLv12/IniFiles/ROOTDIRS.INI"
printf 'x' > "$HOME/VXL/V12Exports/photometry/Mine_SESS.ini"
before=$(listing "$HOME")
"$make_demo" --force > "$work/user.log"
check "the user's own folders stay as they were" same "$(listing "$HOME")" "$before"
check "and the user is told" same "$(grep -c 'did not make' "$work/user.log")" "2"

# --- bad arguments change nothing.
status=0
"$make_demo" --v10 > /dev/null 2>&1 || status=$?
check "a missing folder after --v10 is refused" same "$status" "2"

[ $failures -eq 0 ] || { echo "$failures failed; the script's output:"; cat "$work"/*.log; exit 1; }
echo "all passed"
