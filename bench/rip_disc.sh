#!/usr/bin/env bash
# Saving a whole 74-minute image drive to WAV files through the reading worker
# (deckinfo rip --all: rip-worker without checksums, rip with CRC-32 and AccurateRip,
# rip-verify reading every track twice; rip-offset correcting a drive that reads 667
# samples early, rip-offset-only the same correction on a drive without an offset (the
# ripper's share alone, the image drive's shifting left out); rip-secure-c2 checking every block by its C2 error pointers and
# rip-secure-twice, on a drive without them, reading every block twice), beside plain
# copies of the same bytes in the same run: dd with the worker's 13-sector blocks, cp, and bchunk -w on the same sheet.
# Prints seconds per tool (best of ROUNDS), ratios to dd, and the rip's peak memory for
# a 74-minute and a 10-minute disc.
#   bench/rip_disc.sh [DECKINFO] [WORKDIR]      (ROUNDS=3 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deckinfo=${1:-$root/build/native/deckinfo}
work=${2:-$root/build/bench-rip}
rounds=${ROUNDS:-3}
command -v bchunk >/dev/null || { echo "bchunk missing (apt-get install bchunk)"; exit 1; }
mkdir -p "$work"
cd "$work"

# A disc of 20 tracks filling 74 minutes (333,000 sectors), and one of 10 minutes.
make_disc() { python3 "$root/bench/make_disc.py" "$@"; }
[ -f disc74.bin ] || make_disc disc74 333000
[ -f disc10.bin ] || make_disc disc10 45000
cat disc74.bin > /dev/null  # in the page cache for every tool alike

best() {  # label command...
  local label=$1; shift
  local b=""
  for _ in $(seq "$rounds"); do
    rm -rf out && mkdir out && sync
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    local t; t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  printf '%s %s\n' "$label" "$b"
}

{
  best dd dd if=disc74.bin of=out/copy.bin bs=30576
  best cp cp disc74.bin out/copy.bin
  best bchunk bchunk -w disc74.bin disc74.cue out/t
  best rip-worker "$deckinfo" rip --image disc74.cue --all --out out --no-checksums
  best rip "$deckinfo" rip --image disc74.cue --all --out out
  best rip-verify "$deckinfo" rip --image disc74.cue --all --out out --verify
  best rip-offset "$deckinfo" rip --image "disc74.cue|offset=+667" --all --out out --offset 667
  best rip-offset-only "$deckinfo" rip --image disc74.cue --all --out out --offset 667
  best rip-secure-c2 "$deckinfo" rip --image disc74.cue --all --out out --secure
  best rip-secure-twice "$deckinfo" rip --image "disc74.cue|model=mmc-no-c2" --all --out out --secure
} > times.txt
dd=$(awk '$1=="dd"{print $2}' times.txt)
echo "74-minute disc, $(stat -c %s disc74.bin) bytes, best of $rounds:"
rip=$(awk '$1=="rip"{print $2}' times.txt)
awk -v dd="$dd" -v rip="$rip" '{printf "  %-16s %7.3f s  %5.2f x dd  %5.2f x rip\n", $1, $2, $2/dd, $2/rip}' times.txt

rss() { rm -rf out && mkdir out; /usr/bin/time -f %M "$deckinfo" rip --image "$1" --all --out out 2>&1 >/dev/null | tail -1; }
echo "peak memory of rip: 74 minutes $(rss disc74.cue) KB, 10 minutes $(rss disc10.cue) KB"
rm -rf out
