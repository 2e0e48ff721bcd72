#!/usr/bin/env bash
# Benchmark of nc-controller and of the PLC's task 1 under their real HAL threads: brings up motcore
# with N axes and drive stand-ins and the PLC module beside it, optionally sets every axis moving,
# and prints the HAL's own timing of the functions (nc-controller.time and .tmax,
# pf_Q7MVersion2_0_Task1.time and .tmax, in CPU clocks) sampled over a few seconds.
#
#   sim/hal-timing.sh [AXES] [moving|idle]     (defaults: 100 moving)
#
# Expects the project built (BUILD_DIR, default build/) and its modules installed; runs only when
# no other HAL is up.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
axes=${1:-100}
mode=${2:-moving}
. "$here/hal-env.sh"

hal=$rundir/timing.hal
{
  echo "loadrt motcore NC_joints_num=$axes NC_channel_num=0"
  echo "loadrt cia402sim count=$axes"
  echo "addf cia402sim.update nc-thread"
  echo "addf nc-controller nc-thread"
  for ((a = 0; a < axes; a++)); do
    echo "net c$a nc.driveControl.$a.drive-control => cia402sim.$a.control"
    echo "net s$a cia402sim.$a.status => nc.driveControl.$a.drive-status"
    echo "net p$a nc.axis.$a.motor-pos-cmd => cia402sim.$a.pos-cmd"
    echo "net f$a cia402sim.$a.pos-fb => nc.axis.$a.motor-pos-fb"
  done
  echo "loadrt plc_Q7MVersion2_0"
  for task in 1 3 2; do echo "addf pf_Q7MVersion2_0_Task$task pt_Q7MVersion2_0_Task1"; done
  echo "start"
} >"$hal"

trap hal_shutdown EXIT

halcmd -f "$hal" >"$rundir/timing.log" 2>&1 9>&- || { cat "$rundir/timing.log" >&2; exit 1; }
# Every axis configured alike, as X of the simulated machine.
ini=$rundir/timing.ini
for ((a = 0; a < axes; a++)); do
  printf '[AXIS_%d]\nDD_AXIS_VEL = 1000\nDD_AXIS_ACC = 8000\nDD_AXIS_DCC = 8000\nDD_AXIS_JERK = 200000\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n' "$a"
done >"$ini"
"$build/ncloader/Ncloader" -init -path "$ini" >"$rundir/ncloader.log" 2>&1 9>&- || { cat "$rundir/ncloader.log" >&2; exit 1; }
if [ "$mode" = moving ]; then
  for ((a = 0; a < axes; a++)); do
    "$build/sim/nc_post_move" --home 0 "$a" 1000 50 >/dev/null 2>&1 &
  done
  sleep 2
fi
halcmd setp nc-controller.tmax 0
halcmd setp pf_Q7MVersion2_0_Task1.tmax 0
for _ in 1 2 3 4 5; do
  sleep 1
  echo "nc-controller time $(halcmd -s getp nc-controller.time)  tmax $(halcmd -s getp nc-controller.tmax)" \
    "  plc task 1 time $(halcmd -s getp pf_Q7MVersion2_0_Task1.time)  tmax $(halcmd -s getp pf_Q7MVersion2_0_Task1.tmax)"
done
echo "$axes axes, $mode; values in CPU clocks"
kill $(jobs -p) 2>/dev/null
wait 2>/dev/null
