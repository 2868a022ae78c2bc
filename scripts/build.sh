#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VANTOR_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOR_BUILD_DIR:-$root/build}"
# The tests are built where their tools are installed (scripts/install-deps.sh without --build);
# VANTOR_BUILD_TESTS=ON or OFF decides otherwise.
tests="${VANTOR_BUILD_TESTS:-}"
if [ -z "$tests" ]; then
  if command -v clang-format >/dev/null || command -v clang-format-14 >/dev/null; then tests=ON; else tests=OFF; fi
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_WERROR=ON \
  -DBUILD_TESTING="$tests" >/dev/null
cmake --build "$build" -j "$(nproc)"
