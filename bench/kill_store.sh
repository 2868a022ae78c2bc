#!/usr/bin/env bash
# The kill -9 experiment on the drinking records file: KILLS times, `vantor-probe store-loop` stores one cup
# after another into config/drinking_config.json (as the ＋ of the drinking card does) and is killed with
# SIGKILL at a random moment, 0 to 250 ms after it started storing. After each kill the next start
# (`store-loop 0`: the start-up cleanup, then a read of the records) must find
# - the file whole: it parses and holds the fixed sequence of records, none moved aside (else: corrupt);
# - every store that the probe had reported done before it was killed (else: lost), and at most the one
#   store that was under way;
# - no temporary file of a write cut short left once it has started.
# Prints the figures; exits 1 when a record was lost, a file corrupt or a temporary file left.
#
# Usage: bench/kill_store.sh [KILLS] [PROBE]
#   KILLS defaults to 300; PROBE to $VANTOR_BUILD_DIR/tools/vantor-probe, else build/tools/vantor-probe.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kills="${1:-300}"
probe="${2:-${VANTOR_BUILD_DIR:-$root/build}/tools/vantor-probe}"
[ -x "$probe" ] || { echo "probe not found: $probe (build it first: scripts/build.sh)" >&2; exit 1; }
probe="$(realpath "$probe")"
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

temporaries() { find config -maxdepth 1 -name 'drinking_config.json.??????' 2>/dev/null | wc -l; }
last_stored() { sed -n 's/^stored \([0-9]*\) .*/\1/p' "$1" | tail -1; }

stores=0 lost=0 corrupt=0 under_way=0 left_by_kills=0 removed=0 left_after_start=0 early=0
for ((round = 1; round <= kills; round++)); do
  : >run.out  # emptied here, before the probe starts, so the wait below cannot see the last round's
  "$probe" store-loop >run.out 2>run.err &
  pid=$!
  while ! grep -q '^started' run.out && kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  if ! grep -q '^started' run.out; then
    wait "$pid" || true
    pid=""
    echo "round $round: the probe did not start: $(cat run.err)" >&2
    corrupt=$((corrupt + 1))
    break
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 251)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""

  started="$(sed -n 's/^started //p' run.out)"
  reported="$(last_stored run.out)"
  reported="${reported:-$started}"
  if [ "$reported" = "$started" ]; then early=$((early + 1)); fi
  stores=$((stores + reported - started))
  left_by_kills=$((left_by_kills + $(temporaries)))

  # The next start: cleans up, then reads what the kill left.
  if ! "$probe" store-loop 0 >check.out 2>check.err || ls config/*.corrupt-* >/dev/null 2>&1; then
    echo "round $round: corrupt file: $(cat check.err)" >&2
    corrupt=$((corrupt + 1))
    rm -f config/*.corrupt-*
    continue
  fi
  removed=$((removed + $(grep -c '^removed ' check.out || true)))
  left_after_start=$((left_after_start + $(temporaries)))
  held="$(sed -n 's/^started //p' check.out)"
  if [ "$held" -lt "$reported" ]; then
    echo "round $round: $((reported - held)) stores reported done are not in the file" >&2
    lost=$((lost + reported - held))
  elif [ "$held" -gt $((reported + 1)) ]; then
    echo "round $round: the file holds $held stores, the probe reported $reported" >&2
    corrupt=$((corrupt + 1))
  elif [ "$held" -eq $((reported + 1)) ]; then
    under_way=$((under_way + 1))
  fi
done

echo "kills: $kills ($early before the first store returned)"
echo "stores reported done before a kill: $stores; records file at the end: $(wc -c <config/drinking_config.json 2>/dev/null || echo 0) bytes"
echo "store under way at the kill and found done: $under_way"
echo "temporary files left by a kill: $left_by_kills, removed at the next start: $removed, left after it: $left_after_start"
echo "records lost: $lost"
echo "files corrupt: $corrupt"
[ "$lost" -eq 0 ] && [ "$corrupt" -eq 0 ] && [ "$left_after_start" -eq 0 ]
