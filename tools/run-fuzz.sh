#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, address and undefined
# behaviour sanitizers) in build-fuzz/ and runs each for a bounded time,
# starting from its seed corpus in tests/fuzz/corpus/<target>/. New inputs
# found go to build-fuzz/corpus/, never into the seed corpus.
#   FUZZ_SECONDS  seconds per target (default 20)
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
seconds="${FUZZ_SECONDS:-20}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFAXGATE_FUZZ=ON -DFAXGATE_TESTS=OFF -DFAXGATE_BENCH=OFF
cmake --build build-fuzz -j "$(nproc)"
# Absolute paths: a target may change its working directory.
for seeds in "$top"/tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  work="$top/build-fuzz/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$top/build-fuzz/fuzz/$target-" "$work" "$seeds"
done
