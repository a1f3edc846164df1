#!/usr/bin/env bash
# The Windows deckinfo.exe saving a whole 74-minute image disc under Wine (rip --all with
# and without checksums), beside Wine's own "copy /b" of the same BIN in the same run.
# Both pay Wine's start-up; the server is kept running between runs.
#   bench/rip_disc_wine.sh [WORKDIR]        (ROUNDS=3 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$root/build/bench-rip}
rounds=${ROUNDS:-3}
exe=$root/build/win32/deckinfo.exe
mkdir -p "$work"
cd "$work"
[ -f disc74.bin ] || python3 "$root/bench/make_disc.py" disc74 333000
cat disc74.bin > /dev/null  # in the page cache for every tool alike

export WINEPREFIX=${DECK_WINEPREFIX:-$root/build/wineprefix} WINEARCH=win32 WINEDEBUG=-all
wineserver -p &
trap 'wineserver -k 2>/dev/null || true' EXIT
win() { echo "Z:$(realpath "$1" | tr / '\\')"; }
mkdir -p out
wine cmd /c exit >/dev/null 2>&1  # the prefix and the server are up before the first timing

best() {  # label command...
  local label=$1; shift
  local b=""
  for _ in $(seq "$rounds"); do
    rm -rf out && mkdir out && sync
    local s e t
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  printf '%s %s\n' "$label" "$b"
}

{
  best copy wine cmd /c copy /b "$(win disc74.bin)" "$(win out)\\copy.bin"
  best rip-worker wine "$exe" rip --image "$(win disc74.cue)" --all --out "$(win out)" --no-checksums
  best rip wine "$exe" rip --image "$(win disc74.cue)" --all --out "$(win out)"
} > times-wine.txt
copy=$(awk '$1=="copy"{print $2}' times-wine.txt)
echo "74-minute disc under Wine, $(stat -c %s disc74.bin) bytes, best of $rounds:"
awk -v c="$copy" '{printf "  %-11s %7.3f s  %5.2f x copy /b\n", $1, $2, $2/c}' times-wine.txt
rm -rf out
