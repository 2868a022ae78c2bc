#!/usr/bin/env bash
# The maintainer probe prints exactly what the panel would show, for the readers it runs.
# Usage: test_probe.sh PROBE SOURCE_DIR
set -euo pipefail
probe=$1 src=$2
fixtures=$src/tests/fixtures
failed=0

expect() {  # expect NAME EXPECTED_TEXT ACTUAL_TEXT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
    failed=1
  else
    echo "ok: $1"
  fi
}

tab=$'\t'
expect "date block of 2023-02-04 and 2023-02-05" \
  "2023-02-04${tab}2023年02月04日 星期六${tab}癸卯兔年 农历正月十四${tab}水瓶座 第 6 周 立春
2023-02-05${tab}2023年02月05日 星期日${tab}癸卯兔年 农历正月十五${tab}水瓶座 第 6 周 " \
  "$("$probe" date-block 2023-02-04 2023-02-05)"

expect "the saved forecast page read in the morning" \
  "17日${tab}晴${tab}2~13℃${tab}d00
18日${tab}多云${tab}1~16℃${tab}d01
19日${tab}多云转晴${tab}2~11℃${tab}d01
20日${tab}晴${tab}0~13℃${tab}d00
21日${tab}晴转多云${tab}2~13℃${tab}d00" \
  "$("$probe" weather "$fixtures/weather/weather_101070101_2020-03-17.shtml" 10)"

expect "the hot-search card of a saved page" "$(cat "$fixtures/hot_search_card.html")" \
  "$("$probe" hot-search "$fixtures/hot_search_page.html")"

expect "the holiday list of 2026-02-13 from the table, into the Spring Festival break" \
  "今天:   工作日
周六:   调休日(工作日)
周日:   春节
周一:   春节
周二:   春节
周三:   春节
周四:   春节" \
  "$("$probe" holiday-list 2026-02-13)"

# 2027 by law alone: the days it fixes, and the note that the year's make-up days are not known.
expect "2027 by law" \
  "2027-01-01${tab}元旦${tab}休${tab}法定
2027-02-05${tab}春节${tab}休${tab}法定
2027-02-06${tab}春节${tab}休${tab}法定
2027-02-07${tab}春节${tab}休${tab}法定
2027-02-08${tab}春节${tab}休${tab}法定
2027-04-05${tab}清明节${tab}休${tab}法定
2027-05-01${tab}劳动节${tab}休${tab}法定
2027-05-02${tab}劳动节${tab}休${tab}法定
2027-06-09${tab}端午节${tab}休${tab}法定
2027-09-15${tab}中秋节${tab}休${tab}法定
2027-10-01${tab}国庆节${tab}休${tab}法定
2027-10-02${tab}国庆节${tab}休${tab}法定
2027-10-03${tab}国庆节${tab}休${tab}法定
2027年调休安排未收录" \
  "$("$probe" holiday-year 2027)"

# A file of another year is refused whole, and says why.
if "$probe" holiday-year 2026 "$fixtures/holiday_year/2027.json" >/dev/null 2>"${TMPDIR:-/tmp}/probe-refused.$$"; then
  echo "FAIL: a 2027 file was taken for 2026"
  failed=1
elif ! grep -q "refused: 文件是 2027 年的, 不是 2026 年的" "${TMPDIR:-/tmp}/probe-refused.$$"; then
  echo "FAIL: the refusal does not say why: $(cat "${TMPDIR:-/tmp}/probe-refused.$$")"
  failed=1
else
  echo "ok: a file of another year is refused"
fi
rm -f "${TMPDIR:-/tmp}/probe-refused.$$"

exit $failed
