#!/usr/bin/env bash
# Benchmark of the capture modules under their real HAL threads: segmod with all 20 channels on
# (pins, signals, parameters and PLC variables) and pinprobe with both rings on and drained; prints
# the HAL's own timing of unit_func and pinprobe_func (.time and .tmax, in CPU clocks, and in µs by
# the CPU clock rate) sampled over a few seconds.
#
#   sim/capture-timing.sh [SECONDS]     (default 5)
#
# Expects the project built (BUILD_DIR, default build/) and its modules installed; runs only when
# no other HAL is up.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
seconds=${1:-5}
. "$here/hal-env.sh"

hal=$rundir/capture-timing.hal
cat >"$hal" <<HAL
loadrt segmod
loadrt pinprobe
loadrt axisfbsim count=2
loadrt cia402sim count=4
addf cia402sim.update unit-thread
addf unit_func unit-thread
addf pinprobe_func pinprobe-thread
net fb0 cia402sim.0.pos-fb axis.0.coarse-pos-fb
net fb1 cia402sim.1.pos-fb axis.1.coarse-pos-fb
setp cia402sim.0.pos-cmd 1.5
start
HAL

trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; hal_shutdown' EXIT
halcmd -f "$hal" >"$rundir/capture-timing.log" 2>&1 9>&- || { cat "$rundir/capture-timing.log" >&2; exit 1; }

sources=()
for d in 0 1 2 3; do
  sources+=("pin:cia402sim.$d.pos-cmd" "pin:cia402sim.$d.control")
done
sources+=(sig:fb0 sig:fb1 param:cia402sim.update.tmax param:unit_func.tmax pin:axis.0.coarse-pos-fb pin:axis.1.coarse-pos-fb)
sources+=(plc:3168720 plc:3250164:6 plc:3000001:8 plc:3621536:0 plc:3877452:2 plc:0)
"$build/sim/capture_reader" --keep "${sources[@]}" 9>&- || exit 1
"$build/sim/capture_reader" --probe --seconds $((seconds + 3)) >/dev/null 9>&- &
sleep 1

mhz=$(awk -F: '/cpu MHz/ {print $2; exit}' /proc/cpuinfo)
us() { awk -v c="$1" -v m="$mhz" 'BEGIN { if (m > 0) printf "%.2f", c / m; else printf "?" }'; }
halcmd setp unit_func.tmax 0 9>&-
halcmd setp pinprobe_func.tmax 0 9>&-
n=0; sum_u=0; sum_p=0
for ((i = 0; i < seconds * 10; i++)); do
  sleep 0.1
  tu=$(halcmd -s getp unit_func.time 9>&-)
  tp=$(halcmd -s getp pinprobe_func.time 9>&-)
  n=$((n + 1)); sum_u=$((sum_u + tu)); sum_p=$((sum_p + tp))
done
mu=$((sum_u / n)); mp=$((sum_p / n))
xu=$(halcmd -s getp unit_func.tmax 9>&-)
xp=$(halcmd -s getp pinprobe_func.tmax 9>&-)
echo "unit_func      mean $mu clocks ($(us $mu) µs)  max $xu clocks ($(us $xu) µs)   20 channels"
echo "pinprobe_func  mean $mp clocks ($(us $mp) µs)  max $xp clocks ($(us $xp) µs)   2 rings"
echo "goal: mean ≤ 5 µs, max ≤ 20 µs per call (CPU at ${mhz:-?} MHz)"
