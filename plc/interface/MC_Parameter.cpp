/*
 * Gives PLC blocks read and write access to axis parameters. The two read blocks pick the axis's
 * row through ReadableRow, which checks axis and number, and copy the value out within the same
 * call. Both keep their edge flag in lastRdPara of the FunctionState, so each block instance needs
 * a record of its own. The two write blocks only choose a type and hand over to _FB_WdParaGeneric,
 * which posts a request into the axis's ring on one call and picks up the kernel's answer on later
 * ones.
 */
#include "plc/interface/MC_Parameter.h"

#include "nc/NC_Para.h"
#include "plc/interface/MC_Command.h"
#include "plc/interface/NCInterface.h"

namespace {

// The axis's parameter row when the axis and the number are right, else nullptr and the code.
template <int32_t N>
MC_Axis_para* ReadableRow(const AXIS_REF* axis, int32_t number, int32_t* refusal) {
  // The axis is judged before the number, so a call with both wrong reports the axis error. With N
  // = 200, number 199 passes and 200 is refused, which keeps the callers' array index inside the
  // row.
  MC_Axis_para* row = NcAxisPara(axis->NCADDR);
  *refusal = row == nullptr ? MC_ERROR_AXIS_CONFIG_ERROR
             : number < 0 || number >= N ? MC_ERROR_PARAID_ERROR
                                         : MC_ERROR_NO_ERROR;
  return *refusal == MC_ERROR_NO_ERROR ? row : nullptr;
}

// A read refused while Enable is TRUE: nothing is read, and the edge stays open so the first call
// that can read takes the value afresh.
void RefuseRead(FunctionState* fs, int32_t code, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error,
                uint16_t* ErrorID) {
  mc::set(Valid, false);
  mc::set(Busy, false);
  mc::set(Error, true);
  mc::set_id(ErrorID, code);
  fs->lastRdPara = 0;
}

}  // namespace

void MC_ReadParameter(AXIS_REF* Axis, bool Enable, FunctionState* FuncState, int32_t ParameterNumber,
                      int32_t ReadMode, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                      double* Value) {
  FunctionState* fs = FuncState;
  if (Enable) {
    int32_t refusal = 0;
    const MC_Axis_para* row = ReadableRow<AXIS_PARA_DOUBLE_NUM>(Axis, ParameterNumber, &refusal);
    if (row == nullptr) return RefuseRead(fs, refusal, Valid, Busy, Error, ErrorID);
    // Latched at the edge in both modes. If ReadMode changes to ReadMode_Once while Enable is
    // held, the block shows the value from the edge, and a new ParameterNumber has no effect there
    // until Enable falls and rises again.
    if (!fs->lastRdPara) fs->dGenericVar2 = row->dData[ParameterNumber];
    mc::set(Busy, true);
    if (ReadMode == ReadMode_Cycle)
      *Value = row->dData[ParameterNumber];
    else if (ReadMode == ReadMode_Once)
      *Value = fs->dGenericVar2;
    mc::set(Valid, true);
  } else {
    mc::set(Busy, false);
    mc::set(Valid, false);
  }
  mc::set(Error, false);
  mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
  // Closes the edge after a good read. A refused read returns earlier and so keeps the 0 that
  // RefuseRead stored.
  fs->lastRdPara = Enable;
}

void MC_ReadBoolParameter(AXIS_REF* Axis, bool Enable, FunctionState* FuncState, int32_t ParameterNumber,
                          int32_t ReadMode, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                          IEC_BOOL* Value) {
  FunctionState* fs = FuncState;
  if (Enable) {
    int32_t refusal = 0;
    const MC_Axis_para* row = ReadableRow<AXIS_PARA_BOOL_NUM>(Axis, ParameterNumber, &refusal);
    if (row == nullptr) return RefuseRead(fs, refusal, Valid, Busy, Error, ErrorID);
    // The comparison turns any nonzero byte into TRUE, here and in the cyclic read below.
    if (!fs->lastRdPara) fs->boolPara = row->bData[ParameterNumber] != 0;
    if (ReadMode == ReadMode_Cycle) {
      mc::set(Busy, true);
      mc::set(Value, row->bData[ParameterNumber] != 0);
    } else if (ReadMode == ReadMode_Once) {
      mc::set(Busy, false);
      mc::set(Value, fs->boolPara);
    }
    mc::set(Valid, true);
  } else {
    mc::set(Busy, false);
    mc::set(Valid, false);
    mc::set(Value, false);
  }
  mc::set(Error, false);
  mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
  fs->lastRdPara = Enable;
}

void _FB_WdParaGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t type, int32_t ParameterNumber,
                       double Value, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  // The first lambda posts the request and the second follows it. The two null outputs are Active
  // and CommandAborted, which a parameter write does not offer.
  mc::run_command(
      Axis, Execute, fs, fs->iWdState, fs->lastWdPara, mc::Kind{false, true},
      mc::Outputs{Done, Busy, nullptr, nullptr, Error, ErrorID},
      [&](MC_Axis_data_t& slot) {
        // The kernel serves no parameter writes of an encoder axis or a gantry slave: one posted
        // there would never be answered.
        const int32_t state = GetAxisState(Axis->NCADDR);
        if (state == MC_Axis_EncoderAxis) return mc::Start{-1, MC_ERROR_AXIS_TYPE_IS_ENCODER};
        if (state == MC_Axis_GantrySlave) return mc::Start{-1, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE};
        // Refused at once instead of waiting for the flag to clear, so the program has to raise
        // Execute again later.
        if (nc_ring::load_flag(NcShmem->Para.UpdatePara)) return mc::Start{-1, MC_ERROR_PARA_IS_READING};
        // Value-initialised, so fields not assigned below go out as zero and not as stack
        // contents.
        Axis_RdWd_t req{};
        req.type = type;
        req.ParaID = ParameterNumber;
        req.Value = Value;
        const int32_t posted = nc_ring::post(slot.RdWdPara, req);
        return posted >= 0 ? mc::Start{posted, 0} : mc::Start{-1, MC_ERROR_PARAQUEUE_IS_FULL};
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        // Looks up the request in the ring entry and fills the report; returning true on done or
        // error tells the driver that the following is over.
        mc::followed_entry(slot.RdWdPara, fs->bufId, r);
        return r.done || r.error;
      });
}

void MC_WriteParameter(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t ParameterNumber, double Value,
                       IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_WdParaGeneric(Axis, Execute, FuncState, RDWD_TYPE_DOUBLE, ParameterNumber, Value, Done, Busy, Error, ErrorID);
}

void MC_WriteBoolParameter(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t ParameterNumber,
                           bool Value, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  // The type must go with the number, because bool and double parameters are separate tables:
  // number 10 names a different parameter in each.
  _FB_WdParaGeneric(Axis, Execute, FuncState, RDWD_TYPE_BOOL, ParameterNumber, Value ? 1.0 : 0.0, Done, Busy, Error,
                    ErrorID);
}
