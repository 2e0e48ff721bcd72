#!/usr/bin/env bash
# Runs the simulated machine until Ctrl-C (or SIGTERM), then shuts it down cleanly.
# Expects the project built and its modules installed (scripts/setup.sh does both).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
moddir=/usr/lib/linuxcnc/modules
. "$here/hal-env.sh"

shutdown() {
  trap - INT TERM
  echo "Shutting the simulated machine down"
  hal_shutdown
  exit 0
}
trap shutdown INT TERM

if [ ! -f "$moddir/motcore.so" ]; then
  echo "The NC kernel module is not built yet: nothing to run." >&2
  exit 1
fi

# realtime's own messages (rtapi_print_msg) go to the log
halcmd -f "$here/machine.hal" >"$rundir/machine.log" 2>&1 9>&- || {
  cat "$rundir/machine.log" >&2
  shutdown
}
echo "Simulated machine is up (log: $rundir/machine.log). Ctrl-C stops it."
halcmd show thread 9>&-
while true; do sleep 1; done
