#!/usr/bin/env bash
# "deckinfo db" listing a title database of 50,000 discs: the Windows build under Wine
# beside the host build, both into a file, best of ROUNDS (3). The Windows program is timed
# as built and, when the release folder holds it, as packed (stripped: Wine reads the
# whole image at start, the 27 MB of debug information of the built one included).
#   bench/db_listing.sh [WORKDIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$root/build/bench-db}
rounds=${ROUNDS:-3}
mkdir -p "$work"
cd "$work"
[ -f discs50k.DCK ] || python3 "$root/bench/make_database.py" discs50k.DCK 50000
export WINEPREFIX=${DECK_WINEPREFIX:-$root/build/wineprefix} WINEARCH=win32 WINEDEBUG=-all
wineserver -p &
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1
best() {  # label command...
  local label=$1; shift
  local b=""
  for _ in $(seq "$rounds"); do
    local s e t
    s=$(date +%s.%N)
    "$@" > listing.txt 2>&1
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  printf '%s %s %s\n' "$label" "$b" "$(wc -l < listing.txt)"
}
{
  best native "$root/build/native/deckinfo" db discs50k.DCK
  best wine wine "$root/build/win32/deckinfo.exe" db "Z:$(realpath discs50k.DCK | tr / '\\')"
  packed=$(ls -t "$root"/build/dist/*/deckinfo.exe 2>/dev/null | head -1)
  [ -z "$packed" ] || best packed wine "$packed" db "Z:$(realpath discs50k.DCK | tr / '\\')"
} > times-db.txt
native=$(awk '$1=="native"{print $2}' times-db.txt)
echo "deckinfo db of 50,000 discs, best of $rounds:"
awk -v n="$native" '{printf "  %-7s %7.3f s  %5.2f x native  (%d lines)\n", $1, $2, $2/n, $3}' times-db.txt
