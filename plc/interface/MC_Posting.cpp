/*
 * Decides whether an axis command may be posted and puts it into the axis's rings. The functions
 * do not call one another: a posting block reads the state with GetAxisState, has CheckAxisCmd
 * judge the command, then inserts it. The inserts do not check the state themselves, so the caller
 * must do so first.
 */
#include "plc/interface/MC_Posting.h"

#include "nc/NC_Ring.h"
#include "plc/interface/MC_AxisRef.h"

// An index such as 101 yields MC_Axis_Undefined, for which CheckAxisCmd admits most commands. The
// table therefore does not catch a bad axis; the inserts do, with -1.
int32_t GetAxisState(int32_t axis) {
  const MC_Axis_data_t* slot = NcAxisSlot(axis);
  if (slot == nullptr) return MC_Axis_Undefined;
  return nc_ring::load_relaxed(slot->NcToPlc.iState[NTP_AxisState]);
}

int32_t CheckAxisCmd(int32_t state, int32_t cmd) {
  // Buffered move codes and the stop (the kernel takes the whole run 0..50).
  const bool move_or_stop = cmd >= AxisCmd_Absolute && cmd <= AxisCmd_Stop;
  switch (state) {
    case MC_Axis_Disabled:
      // Without power even a stop is refused, with MC_ERROR_AXIS_NO_POWER.
      if (cmd == AxisCmd_Home || cmd == AxisCmd_GearIn || cmd == AxisCmd_Reset || cmd == AxisCmd_SetPosition) return 0;
      if (cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut) return MC_ERROR_AXIS_NOT_COUPLING;
      return MC_ERROR_AXIS_NO_POWER;
    case MC_Axis_ErrorStop:
      return cmd == AxisCmd_Home || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_ERRORSTOP;
    case MC_Axis_Stopping:
      return cmd == AxisCmd_Stop || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_STOPPING;
    case MC_Axis_Homing:
      return cmd == AxisCmd_Stop || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_HOMING;
    case MC_Axis_DiscreteMotion:
    case MC_Axis_ContinousMotion:
      // Tested first so that leaving a follow mode that is not in force gets its own code and not
      // the general one for a moving axis.
      if (cmd == AxisCmd_FollowOut) return MC_ERROR_CURMODE_NOT_FOLLOWIN;
      if (move_or_stop || cmd == AxisCmd_FlyingSaw || cmd == AxisCmd_Reset) return 0;
      return state == MC_Axis_DiscreteMotion ? MC_ERROR_AXIS_IS_DISCRETEMOTION : MC_ERROR_AXIS_IS_CONTINOUSMOTION;
    case MC_Axis_SynchronizedMotion:
      // A coupled axis must be uncoupled first: moves, stop and reset are all refused here.
      return cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut ? 0 : MC_ERROR_AXIS_IS_COUPLING;
    case MC_Axis_Following:
      return move_or_stop || cmd == AxisCmd_FlyingSaw || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_FOLLOWING;
    case MC_Axis_GantrySlave:
      return MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE;
    case MC_Axis_EncoderAxis:
      return cmd == AxisCmd_Reset || cmd == AxisCmd_SetPosition ? 0 : MC_ERROR_AXIS_TYPE_IS_ENCODER;
    case MC_Axis_Calibration:
      return cmd == AxisCmd_Stop || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_CALIBRATING;
    case MC_Axis_SelfTuning:
      return cmd == AxisCmd_Stop || cmd == AxisCmd_Reset ? 0 : MC_ERROR_AXIS_IS_SELFTUNING;
    case MC_Axis_Reset:
      return MC_ERROR_AXIS_IS_RESET;
    case MC_Axis_Interpolation:
      return MC_ERROR_AXIS_IS_INTERPOLATING;
    default:  // undefined, stand still and values outside the enumeration
      if (cmd == AxisCmd_FollowOut) return MC_ERROR_CURMODE_NOT_FOLLOWIN;
      if (cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut) return MC_ERROR_AXIS_NOT_COUPLING;
      return 0;
  }
}

int32_t InsertSingleBuf(int32_t axis, Axis_Buf_t entry) {
  MC_Axis_data_t* slot = NcAxisSlot(axis);
  if (slot == nullptr) return -1;
  return nc_ring::post(slot->BufQueue, entry);
}

int32_t InsertSingleCmd(int32_t axis, Axis_Cmd_t entry) {
  MC_Axis_data_t* slot = NcAxisSlot(axis);
  if (slot == nullptr) return -1;
  MC_Axis_CmdQueue& q = slot->CmdQueue;
  const int32_t wd = nc_ring::load_relaxed(q.WdIdx);
  // The index comes from shared memory and is used on CmdBuf directly below, so it has to be
  // checked before post gets to see it.
  if (!nc_ring::in_range<AXIS_CMD_QUEUE_NUM>(wd)) return -1;
  const Axis_Cmd_t& next = q.CmdBuf[wd];
  // Active 1 with Done 0 and Error 0 counts as running, so a homing command gets -1 here while a
  // stop goes on.
  const bool running = nc_ring::load_flag(next.Active) && !nc_ring::load_flag(next.Done) && !nc_ring::load_flag(next.Error);
  // A stop or reset ends whatever runs, so it may take the slot of a running command: the kernel
  // no longer answers into a slot posted again, and the tag tells the running command's block.
  if (running && entry.Type != AxisCmd_Stop && entry.Type != AxisCmd_Reset) return -1;
  // Replaces whatever tag the caller set, and must precede the post that publishes the entry. The
  // sum is unsigned because a signed one would overflow at 2147483647; this way the tag wraps to
  // the lowest negative value.
  entry.iBufidx = static_cast<int32_t>(static_cast<uint32_t>(nc_ring::load_relaxed(next.iBufidx)) + 1u);
  return nc_ring::post(q, entry);
}
