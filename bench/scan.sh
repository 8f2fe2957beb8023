#!/usr/bin/env bash
# Runs the scan benchmark in its own lab (about three minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export TAVIMOR_LAB_PREFIX=tavimor-bench
trap 'tests/lab/lab down' EXIT
tests/lab/lab up
tests/lab/lab wide build/bin/scan_bench
