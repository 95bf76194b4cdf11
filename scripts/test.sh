#!/usr/bin/env bash
# Builds Jex and runs the whole test suite under Wine.
#   scripts/test.sh [PRESET...]   (presets: win32, win64; default: win32)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32)

for preset in "${presets[@]}"; do
    echo "== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "== $preset: tests"
    scripts/with-wine.sh "build/$preset" ctest --preset "$preset"
done
