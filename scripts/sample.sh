#!/usr/bin/env bash
# Builds the project and decodes the bundled raw deflate sample with kxinflate.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/tools/kxinflate < samples/sample.deflate
