#!/usr/bin/env bash
# Sets up, builds and runs every test. Network tests run inside the lab's namespaces (needs root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 600 -j 2 "$@"
