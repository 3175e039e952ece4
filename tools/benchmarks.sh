#!/usr/bin/env bash
# Builds the benchmark programs in build/ (as the run command builds it)
# and runs them one after the other; every figure line goes to stdout with
# its program's name, so the whole run reads as one table (what they say
# besides goes to build/benchmarks.log):  bash tools/benchmarks.sh [program...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
programs=("$@")
((${#programs[@]})) || programs=(bench_window bench_link bench_eqgraph bench_eqfilter bench_firmware)

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target "${programs[@]}" -- -j"$(nproc)" >/dev/null

log="$build/benchmarks.log"
: >"$log"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false'
for p in "${programs[@]}"; do
    exe=$(find "$build/bench" -name "$p" -type f -perm -u+x | head -n1)
    "$exe" 2>>"$log" | sed "s/^/$(printf '%-15s' "$p") /"
done
