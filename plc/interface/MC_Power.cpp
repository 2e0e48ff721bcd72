/*
 * Switches axis power and sets the velocity override through the axis's slot in NC memory. Both
 * blocks are level-driven and keep no FunctionState, so they must be called on every scan to pass
 * on a changed input. MC_Power leaves a request and reads back the kernel's latest answer, which
 * may still belong to an earlier request.
 */
#include "plc/interface/MC_Power.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

void MC_Power(AXIS_REF* Axis, bool Enable, bool EnablePositive, bool EnableNegative, IEC_BOOL* Status, IEC_BOOL* Valid,
              IEC_BOOL* Error, uint16_t* ErrorID) {
  ReadStatus(Axis);
  MC_Axis_data_t* slot = NcAxisSlot(Axis->NCADDR);
  mc::set(Status, false);
  mc::set(Valid, false);
  mc::set(Error, false);
  mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
  if (slot == nullptr) {
    mc::set(Error, Enable);
    mc::set_id(ErrorID, Enable ? MC_ERROR_AXIS_CONFIG_ERROR : MC_ERROR_NO_ERROR);
    return;
  }
  ManagePower_ctrl& pw = slot->Special[SpecialCmd_Power].Power;
  nc_ring::store_flag(pw.EnablePositive, EnablePositive);
  nc_ring::store_flag(pw.EnableNegative, EnableNegative);
  nc_ring::store_flag(pw.Enable, Enable);
  // Must stay behind the stores, or the kernel would never see Enable fall.
  if (!Enable) return;
  if (GetAxisState(Axis->NCADDR) == MC_Axis_Undefined) {
    mc::set(Error, true);
    mc::set_id(ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
    return;
  }
  // The kernel writes ErrorID before the flags it goes with.
  const bool error = nc_ring::load_flag(pw.Error);
  mc::set(Status, nc_ring::load_flag(pw.Status));
  mc::set(Valid, true);
  mc::set(Error, error);
  // Read after the Error flag, the reverse of the kernel's writing order; otherwise a fresh flag
  // could be paired with an old code.
  mc::set_id(ErrorID, nc_ring::load_relaxed(pw.ErrorID));
}

void MC_SetOverride(AXIS_REF* Axis, bool Enable, double VelFactor, double /*AccFactor*/, double /*JerkFactor*/,
                    IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  MC_Axis_data_t* slot = NcAxisSlot(Axis->NCADDR);
  int32_t code = MC_ERROR_NO_ERROR;
  if (Enable) {
    if (slot == nullptr) {
      code = MC_ERROR_AXIS_CONFIG_ERROR;
    } else if (!(VelFactor >= 0.0 && VelFactor <= 1.0)) {
      // The negated test also catches NaN, for which both comparisons are false.
      code = MC_ERROR_PARAMETER_NOT_CORRECT;
    } else {
      slot->PlcToNc.dPlcSet[PTN_Override] = VelFactor;
      Axis->PLCTONC.VELFACTOR = VelFactor;
    }
  }
  // A factor of 1.5 on a valid axis gives Enabled FALSE, Busy TRUE and Error TRUE.
  mc::set(Enabled, Enable && code == MC_ERROR_NO_ERROR);
  mc::set(Busy, Enable && slot != nullptr);
  mc::set(Error, code != MC_ERROR_NO_ERROR);
  mc::set_id(ErrorID, code);
}
