#!/usr/bin/env bash
# Sets up, builds and starts the wizard; every argument goes to the program (try --demo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/tavimor-installer "$@"
