/*
 * Resolves an axis number to its place in the NC memory segment and copies one axis's status from
 * there to the PLC's reference. Both lookups depend on NcShmem, which has to point at the segment
 * first; until then they return nullptr. ReadStatus goes through the same lookup, and the status
 * it copied is only as recent as its last call.
 */
#include "plc/interface/MC_AxisRef.h"

#include "plc/interface/NCInterface.h"

// Set by initShardMemory() at module start; user programs and tests point it themselves.
NC_hal_data_t* NcShmem = nullptr;

MC_Axis_data_t* NcAxisSlot(int32_t axis) {
  // The index is signed, so both ends are tested: -1 would point before the table, and
  // NC_AXIS_SLOT_NUM itself is already one past its end.
  if (NcShmem == nullptr || axis < 0 || axis >= NC_AXIS_SLOT_NUM) return nullptr;
  return &NcShmem->Axis[axis];
}

MC_Axis_para* NcAxisPara(int32_t axis) {
  if (NcShmem == nullptr || axis < 0 || axis >= NC_AXIS_SLOT_NUM) return nullptr;
  return &NcShmem->Para.AxisPara[axis];
}

void ReadStatus(AXIS_REF* Axis) {
  const MC_Axis_data_t* slot = NcAxisSlot(Axis->NCADDR);
  if (slot == nullptr) return;
  const MC_NcToPlc& s = slot->NcToPlc;
  NCTOPLC_AXIS_REF& m = Axis->NCTOPLC;
  m.HOMINGSTATE = s.iState[NTP_HomingState] == 1;
  m.POSSOFTWARN = s.bState[NTP_PosSoftWarn];
  m.NEGSOFTWARN = s.bState[NTP_NegSoftWarn];
  m.POWERPOSWARN = s.bState[NTP_PowerPosWarn];
  m.POWERNEGWARN = s.bState[NTP_PowerNegWarn];
  m.POSLAGWARN = s.bState[NTP_PosLagWarn];
  m.DRIVEERROR = s.bState[NTP_DriveError];
  m.DRIVESTATE = s.iState[NTP_DriveState];
  m.CURMODE = s.iState[NTP_Curmode];
  m.AXISID = s.iState[NTP_AxisId];
  m.AXISSTATE = s.iState[NTP_AxisState];
  m.ERRORCODE = s.iState[NTP_ErrorCode];
  m.DRIVEERRORCODE = s.iState[NTP_DriveErrorCode];
  m.ACTPOS = s.dState[NTP_ActPos];
  m.ACTVELO = s.dState[NTP_ActVelo];
  m.SETPOS = s.dState[NTP_SetPos];
  m.SETVELO = s.dState[NTP_SetVelo];
  m.SETACC = s.dState[NTP_SetAcc];
  m.SETJERK = s.dState[NTP_SetJerk];
  m.TARGETPOS = s.dState[NTP_TargetPos];
  m.SETTORQUE = s.dState[NTP_SetTorque];
  m.ACTTORQUE = s.dState[NTP_ActTorque];
  m.POSLAG = s.dState[NTP_PosLag];
  m.GANTRYERROR = s.dState[NTP_GantryError];
  m.ACTHEIGHT = s.dState[NTP_ActHeight];
  m.HEIGHTCAP = s.iState[NTP_HeightCap];
  m.HEIGHTWARN = s.bState[NTP_HeightWarn];
}
