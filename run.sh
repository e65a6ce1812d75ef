#!/usr/bin/env bash
# Builds and starts the back office on the program folder build/dist ("./run.sh pos": the front counter).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
program=Talvoro
[ "${1:-}" = "pos" ] && program=Talvoro_POS
if [ ! -x "build/dist/$program" ]; then
  echo "build/dist/$program is not built yet" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "build/dist/$program"
fi
exec "build/dist/$program"
