#!/usr/bin/env bash
# Installs what is missing, builds the window and the command line (no tests), and opens the
# window; arguments go to it (a picture to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The programs and the icons the window shows run from here; test.sh builds all the rest.
cmake --build build --parallel "$(nproc)" --target ordelux ordelux-cli ordelux_data
exec build/src/app/ordelux "$@"
