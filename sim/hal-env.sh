# Sourced by the scripts that bring up a HAL of their own: the environment realtime runs under, the
# machine-wide lock that keeps two HAL sessions (scripts, tests of any checkout) apart, and the
# clean-up of HAL memory a killed realtime left behind.
rundir=/tmp/lasercnc-hal
mkdir -p "$rundir" && chmod 1777 "$rundir"
export RTAPI_FIFO_PATH=$rundir/rtapi_fifo
if [ "$(id -u)" -eq 0 ]; then
  export RTAPI_UID=$(id -u halrt)
fi

# Held on descriptor 9 until the script ends; programs that start realtime get `9>&-`, so a realtime
# left behind never holds the lock. A caller that holds the lock already (a test that installs its
# build's modules and then starts the machine) hands it down on descriptor 9 with HAL_SESSION_LOCK_FD=9.
if [ "${HAL_SESSION_LOCK_FD:-}" != 9 ]; then
  exec 9>>"$rundir/session.lock"
  chmod 666 "$rundir/session.lock" 2>/dev/null || true
fi
if ! flock -n 9; then
  echo "Waiting for another HAL session on this machine to end" >&2
  flock 9
fi

# A realtime process that lives (a zombie nobody reaped does not count).
hal_alive() { ps -C rtapi_app -o stat= | grep -qv '^Z'; }

if hal_alive; then
  echo "A HAL is already running on this machine; stop it first (halrun -U)." >&2
  exit 1
fi

# HAL and RTAPI memory of uspace; the machine's segments (NC kernel 301 and 302, task controller
# 105, 106 and 116, PLC 500), which outlive a killed realtime and would bring back stale content;
# and pinprobe's axis capture segment (key 600), which the engine creates under its own user when it
# attaches before pinprobe is loaded: left behind, it would keep realtime's user from opening it.
# ecatserver's PDO share table (67601510), which a killed ecatserver leaves sized for its bus.
hal_remove_memory() {
  for key in 0x48414c32 0x48484c34 0x90280A48 301 302 105 106 116 500 0x258 67601510; do ipcrm -M $key 2>/dev/null; done
}

# Ends whatever realtime this script started.
hal_shutdown() {
  halcmd stop >/dev/null 2>&1 9>&-
  halcmd unload all >/dev/null 2>&1 9>&-
  rtapi_app exit >/dev/null 2>&1 9>&-
  for _ in $(seq 50); do hal_alive || break; sleep 0.1; done
  hal_remove_memory
  rm -f "$RTAPI_FIFO_PATH"
}

# No realtime lives: HAL memory left over belongs to one that was killed.
hal_remove_memory
