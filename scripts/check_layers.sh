#!/usr/bin/env bash
# The layers of src/ (docs/architecture.md, Layers) as the includes see them. Every folder of src/ has
# its place in the order below and includes only headers of its own layer and of those below it, in
# quotes ("module/init_module.h", or "../module/init_module.h" beside the file, found where the compiler
# finds it: beside the including file first, then from src/) as in angle brackets; below the UI nothing includes a Qt Widgets
# header (<QtWidgets/QLabel>, <QWidget>, <QtWidgets>). A folder without a place fails the check, so that
# a new one is placed on purpose. Prints each include that breaks the rule as FILE:LINE and exits 1 if
# any does.
#
# Usage: scripts/check_layers.sh [SOURCE_FOLDER]   (default: the repository's src/)
set -euo pipefail
src="$(cd "${1:-$(dirname "$0")/../src}" && pwd)"

# The order, lowest first. A layer's folders may include each other; "." is the top-level files (the
# panel window and the other windows, the entry point), which may include anything.
layers=(
  "platform"                                             # what the platform gives: no widgets
  "calendar"                                             # the calendars and the rules of days
  "config"                                               # the files under config/
  "get_info"                                             # one reader per outside service
  "appearance"                                           # the looks (the lowest part of the UI)
  "widgets my_pyqt util thread_list"                     # the UI's helpers and the panel's own widgets
  "month_view drink_reminder drink_chart display_settings cards personal_dates holiday_import" # components:
                                                         # what they need comes through their
                                                         # constructors (a card: its CardHost), never
                                                         # the panel
  "module"                                               # what a click or a tick does to the panel
  "."                                                    # the windows and the entry point
)
# Below the UI: no Qt Widgets.
below_ui="platform calendar config get_info"
# Files at the level of module/ though their folder is lower: the helper of util/ that takes the panel
# as its argument (it keeps the folder its callers know it by). util/resolution_util takes a window of
# its own interface (DockedWindow) and keeps to its folder's layer.
module_level_files="util/show_image_util.h util/show_image_util.cpp"
# What module/ (and the files above) may include of the top level: the panel's own header, the one
# object the modules work on.
panel_headers="my_pyqt_form.h"

qt_widgets_dir=""
for d in /usr/include/x86_64-linux-gnu/qt5/QtWidgets /usr/include/qt5/QtWidgets /usr/include/qt/QtWidgets; do
  [ -d "$d" ] && qt_widgets_dir=$d && break
done

status=0
say() {
  echo "$*" >&2
  status=1
}

rank_of_folder() {
  local folder=$1 i
  for i in "${!layers[@]}"; do
    for f in ${layers[$i]}; do
      [ "$f" = "$folder" ] && echo "$i" && return 0
    done
  done
  return 1
}

# Every folder of src/ has a place.
while IFS= read -r dir; do
  folder=${dir#"$src"/}
  rank_of_folder "$folder" >/dev/null || say "src/$folder/: a folder with no place in the layer order (scripts/check_layers.sh, docs/architecture.md)"
done < <(find "$src" -mindepth 1 -maxdepth 1 -type d | sort)

# Every include of every file, judged in one pass: FILE:LINE:TEXT.
widgets_headers=""
[ -z "$qt_widgets_dir" ] || widgets_headers=$(ls "$qt_widgets_dir" | tr '\n' ' ')
(cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort |
  xargs grep -n -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' || true) |
  awk -v layers="$(printf '%s|' "${layers[@]}")" -v below_ui=" $below_ui " -v module_files=" $module_level_files " \
    -v panel_headers=" $panel_headers " -v widgets=" $widgets_headers " -v src="$src" '
    BEGIN {
      n = split(layers, l, "|")
      for (i = 1; i <= n; i++) { m = split(l[i], fs, " "); for (j = 1; j <= m; j++) rank[fs[j]] = i }
      module_rank = rank["module"]
    }
    function folder_of(path) { return index(path, "/") ? substr(path, 1, index(path, "/") - 1) : "." }
    function exists(path) { return (system("test -e \"" path "\"") == 0) }
    # PATH with its "." and ".." parts resolved; ".." when it leaves src/.
    function normal(path,    parts, k, m, out, depth, stack) {
      m = split(path, parts, "/"); depth = 0
      for (k = 1; k <= m; k++) {
        if (parts[k] == "" || parts[k] == ".") continue
        if (parts[k] == "..") { if (depth == 0) return ".."; depth--; continue }
        stack[++depth] = parts[k]
      }
      out = ""
      for (k = 1; k <= depth; k++) out = out (k > 1 ? "/" : "") stack[k]
      return out
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      folder = folder_of(file)
      if (!(folder in rank)) next
      r = index(module_files, " " file " ") ? module_rank : rank[folder]
      if (match(text, /"[^"]+"/)) {
        target = substr(text, RSTART + 1, RLENGTH - 2)
        # As the compiler does: first beside the including file, then from src/.
        dir = (folder == ".") ? "" : file
        if (dir != "") sub(/\/[^\/]*$/, "", dir)
        beside = normal((dir == "" ? "" : dir "/") target)
        if (beside == "..") next
        if (beside != "" && exists(src "/" beside)) target = beside
        tf = folder_of(target)
        if (tf in rank) tr = rank[tf]
        else if (exists(src "/" target)) tr = n + 1
        else next
        if (index(module_files, " " target " ")) tr = module_rank
        if (tf == "." && r >= module_rank && index(panel_headers, " " target " ")) next
        if (tr > r) { printf "src/%s:%s: includes \"%s\", of a layer above its own (%s)\n", file, line, target, folder; bad = 1 }
      } else if (match(text, /<[^>]+>/)) {
        target = substr(text, RSTART + 1, RLENGTH - 2)
        if (!index(below_ui, " " folder " ")) next
        if (target == "QtWidgets" || target ~ /^QtWidgets\// || (target !~ /\// && index(widgets, " " target " "))) {
          printf "src/%s:%s: includes <%s>, a Qt Widgets header, below the UI (%s)\n", file, line, target, folder; bad = 1
        }
      }
    }
    END { exit bad }' >&2 || status=1

[ "$status" = 0 ] || echo "layer order, lowest first: ${layers[*]} (docs/architecture.md)" >&2
exit $status
