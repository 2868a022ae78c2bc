#!/usr/bin/env bash
# The layer check finds what it is there for: in a copy of src/, one include planted at a time that
# breaks the order (a quoted header of a layer above, written from src/ or from the file's own folder,
# a Qt Widgets header below the UI by its module path or its bare name, a component that takes the
# panel, a helper that includes a module, a folder with no place in the order), each named with its file
# and line; the copy as it is passes.
# Usage: test_check_layers.sh SOURCE_ROOT
set -euo pipefail
root=$1
check="$root/scripts/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp -r "$root/src" "$work/clean"
bash "$check" "$work/clean" || fail "the check refuses src/ as it is"
echo "src/ as it is passes"

# plant NAME FILE LINE_TEXT EXPECTED [WHERE]: FILE (relative to src/) gets LINE_TEXT at its top; the
# check must fail and name WHERE (FILE:1) with EXPECTED in its message.
plant() {
  local name=$1 file=$2 text=$3 expected=$4 where=${5:-src/$2:1:} copy out
  copy="$work/$name"
  cp -r "$root/src" "$copy"
  mkdir -p "$(dirname "$copy/$file")"
  { echo "$text"; cat "$copy/$file" 2>/dev/null || true; } >"$copy/$file.new"
  mv "$copy/$file.new" "$copy/$file"
  if out=$(bash "$check" "$copy" 2>&1); then
    fail "$name: the check passed"
  fi
  grep -qF "$where" <<<"$out" || fail "$name: the check does not name $where ($out)"
  grep -qF "$expected" <<<"$out" || fail "$name: the check does not say '$expected' ($out)"
  echo "$name: refused ($(grep -F "$where" <<<"$out" | head -n 1))"
}

plant "a setting file that includes a module" config/city_setting.cpp '#include "module/init_module.h"' 'a layer above'
plant "a reader that includes the panel" get_info/get_weather_info.cpp '#include "my_pyqt_form.h"' 'a layer above'
plant "a widget below the UI by its bare name" platform/clock.cpp '#include <QWidget>' 'Qt Widgets header'
plant "a widget below the UI by its module path" calendar/day_kinds.cpp '#include <QtWidgets/QLabel>' 'Qt Widgets header'
plant "the whole Qt Widgets module below the UI" config/json_file.cpp '#include <QtWidgets>' 'Qt Widgets header'
plant "a component that includes the panel" month_view/month_view.cpp '#include "my_pyqt_form.h"' 'a layer above'
plant "a component that includes a module" display_settings/display_settings_window.cpp '#include "module/panel_look.h"' 'a layer above'
plant "a widget that includes a module" widgets/frameless_window.cpp '#include "module/panel_fit.h"' 'a layer above'
plant "a plain helper that includes the panel" util/logger.cpp '#include "my_pyqt_form.h"' 'a layer above'
plant "a module that includes another window" module/icon_tool.cpp '#include "city.h"' 'a layer above'
plant "the looks that include a component" appearance/look.cpp '#include "month_view/month_view.h"' 'a layer above'
plant "a plain helper that includes the panel beside it" util/logger.cpp '#include "../my_pyqt_form.h"' 'a layer above'
plant "a widget that includes a module beside it" widgets/message_box.cpp '#include "../module/content_cards.h"' 'a layer above'
plant "a reader that includes a component beside it" get_info/get_weather_info.cpp '#include "./../month_view/month_view.h"' 'a layer above'
plant "a new folder" scratch/new_thing.cpp '#include "platform/clock.h"' 'no place in the layer order' 'src/scratch/:'
