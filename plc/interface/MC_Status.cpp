/*
 * Reads axis state, error, position and velocity from the axis's slot in NC memory. The read
 * blocks first call LiveStatus, which settles Valid, Busy, Error and ErrorID and returns the
 * status or nullptr, and then write their own values. No block here keeps state between calls.
 */
#include "plc/interface/MC_Status.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/NCInterface.h"

namespace {

// The live status of the reference's slot while Enable is TRUE and the slot exists; otherwise
// nullptr, with Valid, Busy, Error and ErrorID written for that case.
const MC_NcToPlc* LiveStatus(const AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error,
                             uint16_t* ErrorID) {
  // The slot is null both when Enable is FALSE and when the axis has none; refused separates the
  // two, so only the second shows an error.
  const MC_Axis_data_t* slot = Enable ? NcAxisSlot(Axis->NCADDR) : nullptr;
  const bool refused = Enable && slot == nullptr;
  mc::set(Valid, slot != nullptr);
  mc::set(Busy, slot != nullptr);
  mc::set(Error, refused);
  mc::set_id(ErrorID, refused ? MC_ERROR_AXIS_CONFIG_ERROR : MC_ERROR_NO_ERROR);
  return slot == nullptr ? nullptr : &slot->NcToPlc;
}

}  // namespace

void MC_AxisStatus(AXIS_REF* Axis) { ReadStatus(Axis); }

void MC_ReadStatus(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                   IEC_BOOL* ErrorStop, IEC_BOOL* Disabled, IEC_BOOL* Stopping, IEC_BOOL* Homing, IEC_BOOL* StandStill,
                   IEC_BOOL* DiscreteMotion, IEC_BOOL* ContinousMotion, IEC_BOOL* SynchronizedMotion) {
  const MC_NcToPlc* s = LiveStatus(Axis, Enable, Valid, Busy, Error, ErrorID);
  if (s == nullptr) return;
  // Replaces the result LiveStatus wrote with the axis's own code, so an axis in error shows Valid
  // and Error together.
  const int32_t code = nc_ring::load_relaxed(s->iState[NTP_ErrorCode]);
  mc::set(Error, code != MC_ERROR_NO_ERROR);
  mc::set_id(ErrorID, code);
  // One read of the state, so exactly one flag (or none) shows.
  const int32_t state = nc_ring::load_relaxed(s->iState[NTP_AxisState]);
  mc::set(Disabled, state == MC_Axis_Disabled);
  mc::set(StandStill, state == MC_Axis_StandStill);
  mc::set(ErrorStop, state == MC_Axis_ErrorStop);
  mc::set(Stopping, state == MC_Axis_Stopping);
  mc::set(Homing, state == MC_Axis_Homing);
  mc::set(DiscreteMotion, state == MC_Axis_DiscreteMotion);
  mc::set(ContinousMotion, state == MC_Axis_ContinousMotion);
  mc::set(SynchronizedMotion, state == MC_Axis_SynchronizedMotion);
}

void MC_ReadAxisError(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                      uint16_t* AxisErrorID) {
  const MC_NcToPlc* s = LiveStatus(Axis, Enable, Valid, Busy, Error, ErrorID);
  // Here the axis's code goes to AxisErrorID alone; Error and ErrorID keep telling whether the
  // slot could be reached.
  mc::set_id(AxisErrorID, s == nullptr ? MC_ERROR_NO_ERROR : nc_ring::load_relaxed(s->iState[NTP_ErrorCode]));
}

void MC_ReadActualPosition(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error,
                           uint16_t* ErrorID, double* Position) {
  // Position is written at every call, so the pointer must not be null. A missing slot also gives
  // 0.0; Valid tells it from a real zero.
  const MC_NcToPlc* s = LiveStatus(Axis, Enable, Valid, Busy, Error, ErrorID);
  *Position = s == nullptr ? 0.0 : s->dState[NTP_ActPos];
}

void MC_ReadActualVelocity(AXIS_REF* Axis, bool Enable, IEC_BOOL* Vaild, IEC_BOOL* Busy, IEC_BOOL* Error,
                           uint16_t* ErrorID, double* ActualVelocity) {
  const MC_NcToPlc* s = LiveStatus(Axis, Enable, Vaild, Busy, Error, ErrorID);
  *ActualVelocity = s == nullptr ? 0.0 : s->dState[NTP_ActVelo];
}

void MC_GetVersion(bool Enable, IEC_BOOL* Busy, char** NCVersion) {
  mc::set(Busy, Enable);
  // Busy follows Enable even without a segment. The pointer leads into the segment itself, so it
  // is usable only while that stays mapped.
  if (Enable) *NCVersion = NcShmem == nullptr ? nullptr : NcShmem->Version;
}
