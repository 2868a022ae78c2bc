#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, desktop tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${VANTOR_BUILD_DIR:-$root/build}"
# A test that fails is run once more before the run fails: the desktop runs time real slides and real
# compositors on a shared machine, and one late frame is not a fault. Both tries are in the output.
# The run under KDE's portal (label kde) needs packages the quick start does not install.
ctest --output-on-failure --repeat until-pass:2 -LE kde "$@"
