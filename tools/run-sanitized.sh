#!/bin/sh
# Builds the whole test suite and the fuzz targets once, with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer's coverage),
# in build-san/; runs every test there, then each fuzz target for a bounded
# time (tools/run-fuzz.sh). The programs the tests start are built the same
# way; a report from any of them is written under build-san/sanitizer/ and
# fails the run even when the test that started it did not notice.
#   FUZZ_SECONDS  seconds per fuzz target (see tools/run-fuzz.sh)
#   FAXGATE_NO_FUZZ=1  the tests only
set -e
cd "$(dirname "$0")/.."
top="$(pwd)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-sanitized.sh: clang++ not found (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# -O1 with line tables: quick to build, fast enough to run, and every
# report names its source lines.
cmake -S . -B build-san -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DFAXGATE_FUZZ=ON -DFAXGATE_TESTS=ON -DFAXGATE_BENCH=OFF $launcher
cmake --build build-san -j "$(nproc)"

reports="$top/build-san/sanitizer"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
# Tests labelled no-sanitizer cannot run under ASan (each says why).
status=0
ctest --test-dir build-san --output-on-failure -j "$(nproc)" -LE no-sanitizer || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  for f in "$reports"/*; do
    echo "== $f"
    cat "$f"
  done
  echo "run-sanitized.sh: sanitizer reports above" >&2
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
[ -n "$FAXGATE_NO_FUZZ" ] || FAXGATE_FUZZ_BUILD=build-san tools/run-fuzz.sh
