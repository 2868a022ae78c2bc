#!/usr/bin/env bash
# The layers of src/ (docs/architecture.md) as the includes see them: a file of platform/, calendar/,
# config/ or get_info/ includes headers of its own layer and of those below it, never of one above (the
# UI, that is every other folder and the top-level files). Prints each include that breaks the rule; exits 1 if any.
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
status=0
# check LAYER ALLOWED_FOLDER...: the includes of LAYER's files against the folders it may include.
check() {
  local layer=$1
  shift
  (cd "$src" && grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer"/*.cpp "$layer"/*.h || true) |
    awk -v layer="$layer" -v allowed=" $* " '{
      file = $0; sub(/:.*/, "", file)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      folder = target; if (index(folder, "/") == 0) folder = ""; else sub(/\/.*/, "", folder)
      if (index(allowed, " " folder " ") == 0) {
        printf "%s: includes \"%s\", a layer above %s\n", file, target, layer > "/dev/stderr"; bad = 1
      }
    } END { exit bad }' || status=1
}
check platform platform
check calendar calendar platform
check config config calendar platform
check get_info get_info config calendar platform
# A component (docs/architecture.md, Components) gets what it needs through its constructor: it never
# includes the panel's header, nor a module that takes the panel.
for component in month_view drink_reminder drink_chart display_settings; do
  if (cd "$src" && grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(my_pyqt_form\.h|module/)' \
    "$component"/*.cpp "$component"/*.h); then
    echo "the component $component includes the panel or one of its modules (above)" >&2
    status=1
  fi
done
exit $status
