#!/usr/bin/env bash
# Runs the simulated machine until Ctrl-C (or SIGTERM), then shuts it down cleanly.
# Expects the project built (BUILD_DIR, default build/) and its modules installed
# (scripts/setup.sh does both).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
moddir=/usr/lib/linuxcnc/modules
. "$here/hal-env.sh"

tasksim_pid=
engine_pid=
ecatserver_pid=
pdo_share_sim_pid=
aux_pid=
shutdown() {
  trap - INT TERM
  echo "Shutting the simulated machine down"
  for pid in "$pdo_share_sim_pid" "$ecatserver_pid" "$aux_pid"; do
    if [ -n "$pid" ]; then
      kill -TERM "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  if [ -n "$engine_pid" ]; then
    kill -TERM "$engine_pid" 2>/dev/null
    wait "$engine_pid" 2>/dev/null
  fi
  if [ -n "$tasksim_pid" ]; then
    kill -TERM "$tasksim_pid" 2>/dev/null
    wait "$tasksim_pid" 2>/dev/null
  fi
  hal_shutdown
  exit "${1:-0}"
}
trap shutdown INT TERM

if [ ! -f "$moddir/motcore.so" ]; then
  echo "The NC kernel module is not built yet: nothing to run." >&2
  exit 1
fi
if [ ! -x "$build/ncloader/Ncloader" ]; then
  echo "Ncloader is not built yet ($build/ncloader/Ncloader): nothing to run." >&2
  exit 1
fi

# realtime's own messages (rtapi_print_msg) go to the log
halcmd -f "$here/machine.hal" >"$rundir/machine.log" 2>&1 9>&- || {
  cat "$rundir/machine.log" >&2
  shutdown 1
}
# The axes and channels take their configuration; a machine with a bad one does not run.
"$build/ncloader/Ncloader" -init -path "$here/NcConfig.ini" >"$rundir/ncloader.log" 2>&1 9>&- || {
  status=$?
  cat "$rundir/ncloader.log"
  echo "Ncloader could not configure the machine (exit status $status); shutting down." >&2
  shutdown 1
}
echo "Configuration loaded from $here/NcConfig.ini (report: $rundir/ncloader.log)."
# The auxiliary application stand-in publishes the height sensor's calibration, then stays and
# serves the kernel's calibration, self-tuning and save requests (one line each in its log).
"$build/sim/aux_app_sim" --serve "$here/height_fit.txt" >"$rundir/aux_app_sim.log" 2>&1 9>&- &
aux_pid=$!
for _ in $(seq 50); do
  grep -q '^serving' "$rundir/aux_app_sim.log" 2>/dev/null && break
  kill -0 "$aux_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^serving' "$rundir/aux_app_sim.log" 2>/dev/null; then
  cat "$rundir/aux_app_sim.log"
  echo "aux_app_sim could not publish the height calibration; shutting down." >&2
  shutdown 1
fi
echo "Height calibration published from $here/height_fit.txt; aux_app_sim serves (log: $rundir/aux_app_sim.log)."

# The task controller stand-in with the engine's NML buffers (sim/tasksim.nml). Its control lines
# (see sim/tasksim/tasksim.hh) go into the pipe $rundir/tasksim.in, its answers into tasksim.log.
if [ -x "$build/sim/tasksim" ]; then
  rm -f "$rundir/tasksim.in"
  mkfifo -m 600 "$rundir/tasksim.in"
  exec 3<>"$rundir/tasksim.in"
  "$build/sim/tasksim" "$here/tasksim.nml" <&3 >"$rundir/tasksim.log" 2>&1 9>&- &
  tasksim_pid=$!
  exec 3>&-
  echo "Task controller stand-in is up: NML file sim/tasksim.nml, control lines into $rundir/tasksim.in"
else
  echo "tasksim is not built ($build/sim/tasksim): the simulated machine runs without a task controller" >&2
fi

# The EtherCAT tool and the programs started from here work on the simulated bus; SDO values written
# by one run of the tool are read by the next, until the machine starts again.
export ETHERCAT_SIMULATION=1
export ETHERCAT_SIMULATION_STATE="$rundir/ethercat.state"
rm -f "$ETHERCAT_SIMULATION_STATE"

# The engine: EngineService on 127.0.0.1:9990 over the stand-in's NML buffers and pinprobe's
# capture segment. Its trace lines go to engine.log; the port opens once its start-up is done. Its
# SDO calls run the EtherCAT tool on the simulated bus without sudo; the result files and the circle
# check's file go to $rundir/engine-data.
if [ -x "$build/engine/engine" ] && [ -n "$tasksim_pid" ]; then
  mkdir -p -m 700 "$rundir/engine-data"
  ENGINE_NML_FILE="$here/tasksim.nml" ENGINE_DATA_DIR="$rundir/engine-data" \
    ENGINE_SDO_TOOL="$build/ecatserver/Quorlin" ENGINE_SDO_SUDO=none \
    "$build/engine/engine" </dev/null >"$rundir/engine.log" 2>&1 9>&- &
  engine_pid=$!
  for _ in $(seq 300); do
    (exec 3<>/dev/tcp/127.0.0.1/9990) 2>/dev/null && break
    kill -0 "$engine_pid" 2>/dev/null || break
    sleep 0.1
  done
  if (exec 3<>/dev/tcp/127.0.0.1/9990) 2>/dev/null; then
    echo "Engine is up: EngineService on 127.0.0.1:9990 (trace lines: $rundir/engine.log)"
  else
    cat "$rundir/engine.log" >&2
    echo "The engine did not open port 9990; the simulated machine runs without it" >&2
  fi
else
  echo "The engine is not built ($build/engine/engine) or has no task controller: the simulated machine runs without it" >&2
fi

# ecatserver: the ethercat service on 127.0.0.1:9090 over the simulated bus, with its PDO share table
# (one record per mapped PDO entry), which pdo_share_sim drives as the EtherCAT HAL driver would.
if [ -x "$build/ecatserver/ecatserver" ] && [ -x "$build/sim/pdo_share_sim" ]; then
  mkdir -p "$rundir/ecatserver-files"
  ECATSERVER_FILES="$rundir/ecatserver-files" \
    "$build/ecatserver/ecatserver" </dev/null >"$rundir/ecatserver.log" 2>&1 9>&- &
  ecatserver_pid=$!
  for _ in $(seq 300); do
    grep -q '^start1 server' "$rundir/ecatserver.log" && break
    kill -0 "$ecatserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '^start1 server' "$rundir/ecatserver.log"; then
    "$build/sim/pdo_share_sim" </dev/null >"$rundir/pdo_share_sim.log" 2>&1 9>&- &
    pdo_share_sim_pid=$!
    echo "ecatserver is up: ethercat on 127.0.0.1:9090 (log: $rundir/ecatserver.log; driver stand-in: $rundir/pdo_share_sim.log)"
  else
    cat "$rundir/ecatserver.log" >&2
    echo "ecatserver did not start; the simulated machine runs without it" >&2
    ecatserver_pid=
  fi
else
  echo "ecatserver is not built ($build/ecatserver/ecatserver): the simulated machine runs without it" >&2
fi

echo "Simulated machine is up (log: $rundir/machine.log). Ctrl-C stops it."
halcmd show thread 9>&-
while true; do sleep 1; done
