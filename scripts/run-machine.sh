#!/usr/bin/env bash
# Brings up the simulated machine: realtime, the modules in sim/machine.hal with their drive
# stand-ins, and the user-space programs, until Ctrl-C; then shuts everything down.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
exec "$here/sim/machine.sh"
