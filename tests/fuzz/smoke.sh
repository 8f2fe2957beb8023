#!/usr/bin/env bash
# Short fuzz run: smoke.sh TARGET SEED_KIND SECONDS. Any crash, sanitizer report, time-out or
# memory growth past the limit fails the run.
set -euo pipefail
target=$1 kind=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/make_seeds.py" "$work/seeds"
mkdir "$work/corpus"
"$target" "$work/corpus" "$work/seeds/$kind" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=512 -max_len=65536 -artifact_prefix="${FUZZ_ARTIFACTS:-$work}/" -print_final_stats=1 2>&1 | tail -n 20
