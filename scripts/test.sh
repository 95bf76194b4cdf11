#!/usr/bin/env bash
# Builds Jex and runs the whole test suite under Wine, in both widths by default. With both,
# the 32-bit build also makes the installer (which carries the 64-bit module) and runs its
# round trips.
#   scripts/test.sh [PRESET...]   (presets: win32, win64; default: both)
#   JEX_WIN32_BUILD=DIR, JEX_WIN64_BUILD=DIR   build elsewhere than build/<preset>
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 win64)

build_dir() {
    case $1 in
        win32) echo "${JEX_WIN32_BUILD:-build/win32}" ;;
        win64) echo "${JEX_WIN64_BUILD:-build/win64}" ;;
        *) echo "test.sh: unknown preset $1" >&2; return 1 ;;
    esac
}
wanted() { [[ " ${presets[*]} " == *" $1 "* ]]; }

# The 64-bit module is built first, so the 32-bit build can package it.
order=()
wanted win64 && order+=(win64)
wanted win32 && order+=(win32)
for preset in "${presets[@]}"; do build_dir "$preset" >/dev/null; done

for preset in "${order[@]}"; do
    dir=$(build_dir "$preset")
    extra=()
    if [ "$preset" = win32 ]; then
        module64=""
        wanted win64 && module64="$PWD/$(build_dir win64)/bin/jex.dll"
        extra=("-DJEX_MODULE64=$module64")
    fi
    echo "== $preset: build ($dir)"
    cmake --preset "$preset" -B "$dir" "${extra[@]}" >/dev/null
    cmake --build "$dir"
done

# Both suites run even when the first fails; the result is a failure if either failed.
failed=()
for preset in "${order[@]}"; do
    dir=$(build_dir "$preset")
    echo "== $preset: tests"
    # A Wine process now and then never ends after its test has finished (seen under heavy
    # load, never reproducible alone): a test that times out gets one more run.
    scripts/with-wine.sh "$dir" ctest --test-dir "$dir" -j8 --timeout 120 --repeat after-timeout:2 \
        --output-on-failure || failed+=("$preset")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "== failed: ${failed[*]}"
    exit 1
fi
