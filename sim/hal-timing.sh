#!/usr/bin/env bash
# Cost of the real-time functions under their real HAL threads, side by side in one realtime:
# motcore with AXES axes on CiA 402 drive stand-ins, the PLC module beside it, and LinuxCNC's own
# motion module (motmod with 16 joints, trivkins, tpmod, homemod) as the yardstick. Every cycle of
# each function's `.time` pin (CPU clocks) is recorded by a sampler on nc-thread for SAMPLES
# cycles; the script prints median, 90th percentile and maximum of each, and motcore's cost per
# axis against motmod's cost per joint.
#
#   sim/hal-timing.sh [AXES] [idle|moving|channels] [SAMPLES]     (defaults: 100 idle 5000)
#
#   idle      every axis powered off, nothing queued
#   moving    every axis homed in place and on a long buffered move
#   channels  12 interpolation channels of two axes each (axes 0 .. 23) on blended paths, 12
#             cutting heads (axes 24 .. 35) following a sheet of sheetsim at height 1, the other
#             axes on long buffered moves
#
# motmod runs without a task controller: its joints stay disabled, so its figure is the cost of
# 16 idle joints, fixed part included. Expects the project built (BUILD_DIR, default build/) and
# installs its modules (as the HAL tests do, when the module directory is writable); runs only when
# no other HAL is up.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
axes=${1:-100}
mode=${2:-idle}
samples=${3:-5000}
joints=16
case $mode in
  idle | moving) channels=0 heads=0 ;;
  channels) channels=12 heads=12 ;;
  *) echo "usage: $0 [AXES] [idle|moving|channels] [SAMPLES]" >&2; exit 2 ;;
esac
if [ "$mode" = channels ] && [ "$axes" -lt $((2 * channels + heads)) ]; then
  echo "channels needs at least $((2 * channels + heads)) axes" >&2
  exit 2
fi
. "$here/hal-env.sh"

# This build's modules, copied beside the installed ones and renamed into place under the lock.
moddir=$(dirname "$(command -v rtapi_app)")/../lib/linuxcnc/modules
if [ -w "$moddir" ]; then
  for m in nc/motcore.so sim/cia402sim.so sim/sheetsim.so plc/runtime/plc_Q7MVersion2_0.so; do
    [ -f "$build/$m" ] || continue
    cp "$build/$m" "$moddir/$(basename "$m").new$$" && mv "$moddir/$(basename "$m").new$$" "$moddir/$(basename "$m")"
  done
fi

# The functions sampled, in the sampler's column order.
functs=(nc-controller pf_Q7MVersion2_0_Task1 pf_Q7MVersion2_0_Task3 pf_Q7MVersion2_0_Task2
        motion-controller motion-command-handler)
hal=$rundir/timing.hal
{
  echo "loadrt motcore NC_joints_num=$axes NC_channel_num=$channels"
  echo "loadrt cia402sim count=$axes"
  echo "addf cia402sim.update nc-thread"
  # The heads' sensors read ahead of the kernel in each cycle, as on the simulated machine.
  if ((heads > 0)); then
    echo "loadrt sheetsim count=$heads"
    echo "addf sheetsim.update nc-thread"
  fi
  echo "addf nc-controller nc-thread"
  for ((a = 0; a < axes; a++)); do
    echo "net c$a nc.driveControl.$a.drive-control => cia402sim.$a.control"
    echo "net s$a cia402sim.$a.status => nc.driveControl.$a.drive-status"
    echo "net p$a nc.axis.$a.motor-pos-cmd => cia402sim.$a.pos-cmd"
    echo "net f$a cia402sim.$a.pos-fb => nc.axis.$a.motor-pos-fb"
  done
  for ((h = 0; h < heads; h++)); do
    a=$((2 * channels + h))
    echo "net zfb$h nc.axis.$a.joint-pos-fb => sheetsim.$h.pos-fb"
    echo "net zcap$h sheetsim.$h.height-cap => nc.axis.$a.height-cap-fb"
    echo "setp sheetsim.$h.surface -20"
    echo "setp sheetsim.$h.delay 2"
  done
  echo "loadrt plc_Q7MVersion2_0"
  for task in 1 3 2; do echo "addf pf_Q7MVersion2_0_Task$task pt_Q7MVersion2_0_Task1"; done
  echo "setp pin_0.__IX0_38 1"
  echo "loadrt trivkins"
  echo "loadrt tpmod"
  echo "loadrt homemod"
  echo "loadrt motmod servo_period_nsec=1000000 num_joints=$joints"
  echo "addf motion-command-handler servo-thread"
  echo "addf motion-controller servo-thread"
  echo "loadrt sampler depth=4000 cfg=$(printf 's%.0s' "${functs[@]}")"
  for i in "${!functs[@]}"; do echo "net t$i ${functs[$i]}.time => sampler.0.pin.$i"; done
  echo "addf sampler.0 nc-thread"
  echo "start"
} >"$hal"

trap hal_shutdown EXIT

halcmd -f "$hal" >"$rundir/timing.log" 2>&1 9>&- || { cat "$rundir/timing.log" >&2; exit 1; }
# Every axis configured alike, as X of the simulated machine; the cutting heads as its Z, whose
# sensor calibration the auxiliary application stand-in publishes for each of them.
ini=$rundir/timing.ini
fit=$rundir/timing-fit.txt
: >"$fit"
for ((a = 0; a < axes; a++)); do
  if ((a >= 2 * channels && a < 2 * channels + heads)); then
    awk -v a="$a" '/^\[/ { z = ($0 == "[AXIS_3]") } z { print ($0 == "[AXIS_3]") ? "[AXIS_" a "]" : $0 }' "$here/NcConfig.ini"
    awk -v a="$a" '$1 == "axis" { $2 = a } !/^#/' "$here/height_fit.txt" >>"$fit"
  else
    printf '[AXIS_%d]\nDD_AXIS_VEL = 1000\nDD_AXIS_ACC = 8000\nDD_AXIS_DCC = 8000\nDD_AXIS_JERK = 200000\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n' "$a"
  fi
done >"$ini"
# Channel c over axes 2c and 2c+1, Cartesian.
for ((c = 0; c < channels; c++)); do
  printf '[CHANNEL_%d]\nAXIS_NUM = 2\nAXIS_ID_0 = %d\nAXIS_ID_1 = %d\nMOTION_MODEL = 0\nPLAN_TYPE = 1\nEMERG_DCC = 20000\nEMERG_JERK = 400000\n' \
    "$c" $((2 * c)) $((2 * c + 1))
done >>"$ini"
"$build/ncloader/Ncloader" -init -path "$ini" >"$rundir/ncloader.log" 2>&1 9>&- || { cat "$rundir/ncloader.log" >&2; exit 1; }

if ((heads > 0)); then
  "$build/sim/aux_app_sim" "$fit" >"$rundir/aux.log" 2>&1 9>&- || { cat "$rundir/aux.log" >&2; exit 1; }
fi
first_move=$((2 * channels + heads))
for ((h = 0; h < heads; h++)); do
  "$build/sim/nc_post_height" --set HeightType=1 --set FollowTimeOut=5 $((2 * channels + h)) follow 1.0 \
    >"$rundir/follow$h.log" 2>&1 9>&- &
done
if [ "$mode" = channels ]; then
  # A zigzag of 45 lines of about 14 at feed 20, corners blended: about 30 s of blended motion.
  path=()
  for ((i = 1; i <= 45; i++)); do path+=("$((10 * i)),$((10 * (i % 2)))"); done
  for ((c = 0; c < channels; c++)); do
    "$build/sim/nc_post_path" --no-wait --channel $c --feed 20 --corner 0.05 \
      "${path[@]}" >"$rundir/path$c.log" 2>&1 9>&- &
  done
fi
if [ "$mode" != idle ]; then
  for ((a = first_move; a < axes; a++)); do
    "$build/sim/nc_post_move" --no-wait --home 0 "$a" 1000 50 >/dev/null 2>&1 9>&- &
  done
fi
# Everything started (drives powered, moves under way) before the first sample; the stand-ins
# have returned by then, so no poller shares the machine while it is sampled.
wait
# What the axes and channels do while sampled (count state): axis states as MC_AxisStates.
counts() { sort -n | uniq -c | awk '{ printf " %d in state %d;", $1, $2 }'; }
echo "axes:$(halcmd -s show pin nc.axis. 9>&- | awk '$NF ~ /axis-state$/ { print $4 + 0 }' | counts)"
if ((heads > 0)); then
  echo "heads above their sheets:$(for ((h = 0; h < heads; h++)); do halcmd -s getp sheetsim.$h.height 9>&-; done |
    awk '{ printf " %.1f", $1 }')"
fi
if [ "$mode" = channels ]; then
  echo "channels:$(for ((c = 0; c < channels; c++)); do halcmd -s getp nc.channel.$c.ChannelState 9>&-; done | counts)"
fi

# Sampled in chunks with a pause between: the record spans more than one stretch of the machine's load.
# The sampler's buffer holds the cycles since start (the first of them cold, before the loader
# ran): drained before the record starts.
data=$rundir/timing.samples
halsampler -c 0 -n 4000 >/dev/null 2>&1 9>&-
: >"$data"
chunk=$((samples < 1000 ? samples : 1000))
for ((got = 0; got < samples; got += chunk)); do
  halsampler -c 0 -n "$chunk" 2>/dev/null 9>&- | awk -v n=${#functs[@]} 'NF == n' >>"$data"
  sleep 0.2
done

n=$(wc -l <"$data")
printf '%-26s %10s %10s %10s   (CPU clocks, %d cycles)\n' function median p90 max "$n"
med=()
for i in "${!functs[@]}"; do
  read -r m p x < <(awk -v c=$((i + 1)) '{ print $c }' "$data" | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[int(NR * 0.9)], v[NR] }')
  med+=("$m")
  printf '%-26s %10d %10d %10d\n' "${functs[$i]}" "$m" "$p" "$x"
done
# motmod per servo period is both of its functions.
awk -v nc="${med[0]}" -v mc="${med[4]}" -v mh="${med[5]}" -v axes="$axes" -v joints="$joints" -v mode="$mode" 'BEGIN {
  axis = nc / axes; joint = (mc + mh) / joints
  printf "motcore per axis (%d axes, %s): %.0f clocks; motmod per joint (%d idle joints, both functions): %.0f clocks\n", axes, mode, axis, joints, joint
  printf "ratio motcore per axis / motmod per joint: %.2f (against motion-controller alone: %.2f)\n", axis / joint, axis / (mc / joints)
}'
kill $(jobs -p) 2>/dev/null
wait 2>/dev/null
