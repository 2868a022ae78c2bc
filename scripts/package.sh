#!/usr/bin/env bash
# Installs what building and packaging need (not the test tools), builds, and makes the Debian package
# vantor-desktop-tool_VERSION_ARCH.deb in OUTPUT_DIR (default: the current folder). Prints its path.
#   scripts/package.sh [OUTPUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" --build
"$root/scripts/build.sh"
# CPack's own working files stay in the build folder; only the package lands in OUTPUT_DIR.
staging="$build/package"
rm -rf "$staging"
(cd "$build" && cpack -G DEB -B "$staging" >"$build/package.log") || { cat "$build/package.log" >&2; exit 1; }
deb=$(find "$staging" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "cpack made no package" >&2; exit 1; }
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"
