#!/usr/bin/env bash
# Builds the native fuzz targets with clang's libFuzzer and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS]   (default 60 for each target; the build goes to build/fuzz-native)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
seconds="${1:-60}"
build=build/fuzz-native
CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# The checked-in seeds stay as they are; what the fuzzer finds goes into the build folder.
for fuzzer in "$build"/*_fuzzer; do
    name=$(basename "$fuzzer" _fuzzer)
    echo "== $name: $seconds s"
    mkdir -p "$build/corpus/$name"
    "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
        -artifact_prefix="$build/$name-" -print_final_stats=1 "$build/corpus/$name" "fuzz/corpus/$name"
done
