#!/bin/sh
# Builds faxgate and runs every test.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
