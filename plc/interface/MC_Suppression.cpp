#include "plc/interface/MC_Suppression.h"

#include "plc/interface/MC_Command.h"

namespace {

// The switch of axis slot `axis` (a member of its special slot), or nullptr when the axis cannot be
// reached.
template <class M>
M* SwitchOf(int32_t axis, int32_t index, M MC_MotionSpecial::*member) {
  MC_Axis_data_t* slot = NcAxisSlot(axis);
  return slot == nullptr ? nullptr : &(slot->Special[index].*member);
}

// Whether the switch is to be switched on; with Enable FALSE (switched off) or an unreachable axis
// the outputs are written here.
template <class M>
bool SwitchOn(M* sw, bool Enable, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  if (Enable && sw != nullptr) return true;
  if (sw != nullptr) nc_ring::store_flag(sw->Enable, false);
  mc::set(Enabled, false);
  mc::set(Busy, false);
  mc::set(Error, Enable);
  mc::set_id(ErrorID, Enable ? MC_ERROR_AXIS_CONFIG_ERROR : MC_ERROR_NO_ERROR);
  return false;
}

bool Following(const AXIS_REF* Axis) { return Axis->NCTOPLC.AXISSTATE == MC_Axis_Following; }

// A level outside the accepted range: the slot stays as it was.
void RefuseLevel(int32_t code, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  mc::set(Enabled, false);
  mc::set(Busy, false);
  mc::set(Error, true);
  mc::set_id(ErrorID, code);
}

}  // namespace

void MC_VibrationSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, double MoveVelocity, IEC_BOOL* Enabled,
                             IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  ManageAnvs_ctrl* sw = SwitchOf(Axis->NCADDR, SpecialCmd_Anvs, &MC_MotionSpecial::Anvs);
  if (!SwitchOn(sw, Enable, Enabled, Busy, Error, ErrorID)) return;
  if (Level < 1 || Level > 10) return RefuseLevel(MC_ERROR_ANVS_LEVEL_ERROR, Enabled, Busy, Error, ErrorID);
  sw->Level = Level;
  sw->MoveVel = MoveVelocity;
  nc_ring::store_flag(sw->Enable, true);
  mc::set(Enabled, true);
  mc::set(Busy, Following(Axis));
}

void MC_ResonanceSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, IEC_BOOL* Enabled, IEC_BOOL* Busy,
                             IEC_BOOL* Error, uint16_t* ErrorID) {
  ManageAnrs_ctrl* sw = SwitchOf(Axis->NCADDR, SpecialCmd_Anrs, &MC_MotionSpecial::Anrs);
  if (!SwitchOn(sw, Enable, Enabled, Busy, Error, ErrorID)) return;
  if (Level < 0) return RefuseLevel(MC_ERROR_ANRS_LEVEL_ERROR, Enabled, Busy, Error, ErrorID);
  sw->Level = Level;
  nc_ring::store_flag(sw->Enable, true);
  mc::set(Enabled, true);
  mc::set(Busy, Following(Axis));
}

void MC_EdgeVibrationSuppression(AXIS_REF* Axis, bool Enable, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error,
                                 uint16_t* ErrorID) {
  ManageEdgeAnvs_ctrl* sw = SwitchOf(Axis->NCADDR, SpecialCmd_EdgeAnvs, &MC_MotionSpecial::EdgeAnvs);
  if (!SwitchOn(sw, Enable, Enabled, Busy, Error, ErrorID)) return;
  nc_ring::store_flag(sw->Enable, true);
  mc::set(Enabled, true);
  mc::set(Busy, Following(Axis));
  mc::set(Error, false);
  mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
}
