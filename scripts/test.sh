#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, desktop tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${VANTOR_BUILD_DIR:-$root/build}"
# A test that fails is run once more before the run fails: the desktop runs time real slides and real
# compositors on a shared machine, and one late frame is not a fault. Both tries are in the output.
# Two at a time: the unit tests wait on time-outs and loopback servers far more than they compute. The
# desktop runs and the fuzz pass are marked to run alone (RUN_SERIAL), as they time real slides or use
# both cores.
ctest --output-on-failure --repeat until-pass:2 -j 2 "$@"
