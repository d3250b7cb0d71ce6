#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, address and undefined
# behaviour sanitizers) in build-fuzz/ and runs each for a bounded time,
# starting from its seed corpus in tests/fuzz/corpus/<target>/. New inputs
# found go to <build>/corpus/, never into the seed corpus.
#   FUZZ_SECONDS        seconds per target (default 15)
#   FAXGATE_FUZZ_BUILD  a build folder configured with FAXGATE_FUZZ already
#                       (tools/run-sanitized.sh's build-san): used as it is
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
seconds="${FUZZ_SECONDS:-15}"
build="${FAXGATE_FUZZ_BUILD:-build-fuzz}"
if [ -z "$FAXGATE_FUZZ_BUILD" ]; then
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFAXGATE_FUZZ=ON -DFAXGATE_TESTS=OFF -DFAXGATE_BENCH=OFF
fi
targets=""
for seeds in "$top"/tests/fuzz/corpus/*/; do
  targets="$targets fuzz_$(basename "$seeds")"
done
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets
# Absolute paths: a target may change its working directory.
for seeds in "$top"/tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  work="$top/$build/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  # The readers' console lines are closed off (-close_fd_mask); libFuzzer
  # and the sanitizers still report on their own copy of the error stream.
  "$top/$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$top/$build/fuzz/$target-" "$work" "$seeds"
done
