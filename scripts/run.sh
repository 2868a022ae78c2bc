#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel in its per-user data folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --build
"$root/scripts/build.sh"
data="${XDG_DATA_HOME:-$HOME/.local/share}/vantor-desktop-tool"
mkdir -p "$data"
# The pictures the panel reads at run time; files already there are kept.
cp -rn "$root/resources/img" "$data/"
cd "$data"
exec "${VANTOR_BUILD_DIR:-$root/build}/vantor-desktop-tool" "$@"
