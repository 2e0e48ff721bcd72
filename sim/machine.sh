#!/usr/bin/env bash
# Runs the simulated machine until Ctrl-C (or SIGTERM), then shuts it down cleanly.
# Expects the project built and its modules installed (scripts/setup.sh does both).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
moddir=/usr/lib/linuxcnc/modules
rundir=/tmp/lasercnc-hal

mkdir -p "$rundir" && chmod 1777 "$rundir"
export RTAPI_FIFO_PATH=$rundir/rtapi_fifo
if [ "$(id -u)" -eq 0 ]; then
  export RTAPI_UID=$(id -u halrt)
fi

if pgrep -x rtapi_app >/dev/null; then
  echo "A HAL is already running on this machine; stop it first (halrun -U)." >&2
  exit 1
fi

shutdown() {
  trap - INT TERM
  echo "Shutting the simulated machine down"
  halcmd stop >/dev/null 2>&1
  halcmd unload all >/dev/null 2>&1
  rtapi_app exit >/dev/null 2>&1
  for _ in $(seq 50); do pgrep -x rtapi_app >/dev/null || break; sleep 0.1; done
  for key in 0x48414c32 0x48484c34 0x90280A48; do ipcrm -M $key 2>/dev/null; done
  rm -f "$RTAPI_FIFO_PATH"
  exit 0
}
trap shutdown INT TERM

# No realtime lives: HAL memory left over belongs to one that was killed.
for key in 0x48414c32 0x48484c34 0x90280A48; do ipcrm -M $key 2>/dev/null; done

if [ ! -f "$moddir/motcore.so" ]; then
  echo "The NC kernel module is not built yet: nothing to run." >&2
  exit 1
fi

# realtime's own messages (rtapi_print_msg) go to the log
halcmd -f "$here/machine.hal" >"$rundir/machine.log" 2>&1 || {
  cat "$rundir/machine.log" >&2
  shutdown
}
echo "Simulated machine is up (log: $rundir/machine.log). Ctrl-C stops it."
halcmd show thread
while true; do sleep 1; done
