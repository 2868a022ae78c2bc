#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, desktop tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${VANTOR_BUILD_DIR:-$root/build}"
ctest --output-on-failure "$@"
