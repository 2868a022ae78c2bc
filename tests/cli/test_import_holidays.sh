#!/usr/bin/env bash
# vantor-desktop-tool --import-holidays FILE: reads the notice, prints what it read, writes
# holidays/<year>.json in the working folder and exits, without a display; a notice that cannot be read
# whole is refused with why and writes nothing, leaving a kept file as it was.
# Usage: test_import_holidays.sh PANEL SOURCE_DIR
set -euo pipefail
panel=$1 src=$2
notice=$src/tests/fixtures/holiday_notice/2026.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/img"  # a folder with img/ is the working folder
cd "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Read and written, with no display at all.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$panel" --import-holidays "$notice" 2>err.txt) \
  || fail "the notice was refused: $(cat err.txt)"
expected="2026年的放假安排:
  元旦: 放假 1月1日至1月3日 (3天); 上班 1月4日
  春节: 放假 2月15日至2月23日 (9天); 上班 2月14日、2月28日
  清明节: 放假 4月4日至4月6日 (3天)
  劳动节: 放假 5月1日至5月5日 (5天); 上班 5月9日
  端午节: 放假 6月19日至6月21日 (3天)
  中秋节: 放假 9月25日至9月27日 (3天)
  国庆节: 放假 10月1日至10月7日 (7天); 上班 9月20日、10月10日
已写入 $work/holidays/2026.json"
[ "$out" = "$expected" ] || { fail "printed"; diff <(echo "$expected") <(echo "$out") || true; }
# The file is a year file: 33 days off and 6 make-up days.
python3 - "$work/holidays/2026.json" <<'PY' || fail "the written file"
import json, sys
f = json.load(open(sys.argv[1], encoding="utf-8"))
assert f["year"] == 2026, f["year"]
off = [d["date"] for d in f["days"] if d["isOffDay"]]
work = [d["date"] for d in f["days"] if not d["isOffDay"]]
assert len(off) == 33, len(off)
assert work == ["2026-01-04", "2026-02-14", "2026-02-28", "2026-05-09", "2026-09-20", "2026-10-10"], work
PY
kept=$(cat holidays/2026.json)

# A line lost: refused with why, the kept file unchanged.
grep -v '三、清明节' "$notice" > lost.txt
if "$panel" --import-holidays lost.txt > out2.txt 2> err2.txt; then fail "a notice with a line lost was taken"; fi
grep -q '缺少第 3 条' err2.txt || fail "the refusal says why: $(cat err2.txt)"
[ ! -s out2.txt ] || fail "a refused notice printed: $(cat out2.txt)"
[ "$(cat holidays/2026.json)" = "$kept" ] || fail "a refused notice changed the kept file"

# A missing file and a missing argument.
if "$panel" --import-holidays no-such.txt 2> err3.txt; then fail "a missing file was taken"; fi
grep -q 'no-such.txt' err3.txt || fail "the missing file is named: $(cat err3.txt)"
rc=0; "$panel" --import-holidays 2> err4.txt || rc=$?
[ "$rc" = 2 ] || fail "no file name: exit $rc"

[ "$failed" = 0 ] && echo "ok: --import-holidays"
exit "$failed"
