#!/usr/bin/env bash
# Runs the ADB benchmark in its own lab (under a minute).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export TAVIMOR_LAB_PREFIX=tavimor-adb-bench
trap 'tests/lab/lab down' EXIT
tests/lab/lab up
tests/lab/lab run build/bin/adb_bench
