/*
 * Posts one homing command into the axis's command ring and follows it until it ends. Both public
 * blocks feed one driver, which hands run_command a start step that checks the axis state and
 * builds the entry, and a follow step that finds the entry again on later calls. The instance's
 * FunctionState carries the progress from call to call.
 */
#include "plc/interface/MC_Home.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

void _FB_HomeGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Position,
                     int32_t HomingMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  mc::run_command(
      Axis, Execute, fs, fs->iHomeState, fs->lastHome, mc::Kind{true, false},
      mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        // One reading of the state serves all three checks, so they judge the same moment. The
        // admission table goes first and its code wins. A disabled axis with MC_Direct passes the
        // mode checks below, while the same mode in error stop is refused.
        const int32_t state = GetAxisState(Axis->NCADDR);
        const int32_t code = CheckAxisCmd(state, AxisCmd_Home);
        if (code != 0) return mc::Start{-1, code};
        if (state == MC_Axis_Disabled && HomingMode != MC_UnHome && HomingMode != MC_Direct)
          return mc::Start{-1, MC_ERROR_AXIS_NO_POWER};
        if (state == MC_Axis_ErrorStop && HomingMode != MC_UnHome) return mc::Start{-1, MC_ERROR_AXIS_IS_ERRORSTOP};
        Axis_Cmd_t e{};
        e.Type = AxisCmd_Home;
        MoveHome_ctrl& h = e.CmdData.MoveHome;
        h.bCalibrationCam = bCalibrationCam;
        h.BufferMode = MC_Aborting;
        h.HomingMode = HomingMode;
        h.Distance = Distance;
        h.Position = Position;
        return mc::post_command(Axis->NCADDR, e);
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        mc::set(CommandAborted, false);
        Axis_Cmd_t* e = mc::followed_command(slot, fs, r);
        // With no entry left to follow, the block ends with what the report holds.
        if (e == nullptr) return true;
        const bool finished = r.done || r.error;
        // The cam goes only into an entry that is still open; one that is done or has failed is
        // left as it ended.
        if (!finished) e->CmdData.MoveHome.bCalibrationCam = bCalibrationCam;
        return finished;
      });
}

void MC_Home(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, int32_t HomingMode,
             int32_t /*BufferMode*/, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
             IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_HomeGeneric(Axis, Execute, FuncState, 0.0, Position, HomingMode, bCalibrationCam, Done, Busy, Active,
                  CommandAborted, Error, ErrorID);
}

void MC_Home2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Position,
              int32_t HomingMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
              IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_HomeGeneric(Axis, Execute, FuncState, Distance, Position, HomingMode, bCalibrationCam, Done, Busy, Active,
                  CommandAborted, Error, ErrorID);
}
