// Height following: the blocks that hand the height axis to the kernel's height control (follow-in,
// leapfrog), take it back (follow-out), and the external velocity additive of an axis.
//
// A follow-in or leapfrog entry stays live in the buffered ring for as long as following lasts: the
// block rewrites its heights and distance at every call and shows Busy and Active until the kernel
// ends the entry with an error (51 when a newer aborting entry, typically the follow-out, replaced
// it). A new rising edge of Execute while the entry is live posts a new entry in its place (a
// restart): Done, H1_Done and Hs_Done then belong to the new entry. Heights are compared as doubles and stored as single precision: at the rising edge a value that
// does not fit a float (no number, or beyond the float range), or a height the head would follow at or
// below the sheet (0 or below as a float), refuses the entry with MC_ERROR_PARAMETER_NOT_CORRECT; a
// live value beyond the range is written as the infinity of its sign, and a live height at or below 0
// as it is: the kernel takes neither (it keeps the last height). A live measured height that is no
// number, or beyond the float range, ends following in the kernel (MC_ERROR_CURHEIGHT_NOT_CORRECT)
// when the kernel follows on it. BufferMode is accepted and not
// used: the entries always carry MC_Aborting. There is no CommandAborted: an abort shows as Error 51.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// The follow-in driver (state byte iFollowInState, flag lastFollowIn): posts AxisCmd_FollowIn when
// setH1 equals setH2, else AxisCmd_Smooth. Refused with the admission code of the axis state in the
// reference's status mirror, then with MC_ERROR_PARAMETER_NOT_CORRECT for a value that does not fit
// a float or a setH1 or setH2 not above 0, with MC_ERROR_SMOOTH_HEIGHT_ERROR when setH2 lies above
// setH1, and with MC_ERROR_BUFFERMOD_IS_FULL. While live, DownStop, setH1, setH2, curH and Dis follow
// the inputs; the entry is written only while the kernel has not ended it.
void _FB_FollowInGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double setH1,
                         double setH2, double curH, double Dis, double t_Hs, double Vel, double Acc, double Dcc,
                         double Jerk, IEC_BOOL* H1_Done, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                         IEC_BOOL* Error, uint16_t* ErrorID);

// The leapfrog driver, on the same state byte and flag: AxisCmd_LeapFrog or AxisCmd_FrogSmooth.
// After the admission, a RemainT not above 0 is refused with MC_ERROR_LEAPFROG_TIME_ERROR, then the
// values and heights as above. While live, RemainT and RemainDis follow the inputs too.
void _FB_LeapFrogGereric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double t_Hs,
                         double setH1, double setH2, double curH, double Dis, double LeapH, double LiftH,
                         double RemainT, double RemainDis, double Vel, double Acc, double Dcc, double Jerk,
                         IEC_BOOL* Hs_Done, IEC_BOOL* H1_Done, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                         IEC_BOOL* Error, uint16_t* ErrorID);

// Follows at SetHeight.
void MC_MoveFollowIn(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double SetHeight, double CurHeight,
                     double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error,
                     uint16_t* ErrorID);

void MC_MoveFollowIn2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double SetHeight,
                      double CurHeight, double Distance, double Velocity, double Acceleration, double Deceleration,
                      double Jerk, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                      IEC_BOOL* Error, uint16_t* ErrorID);

// Pierces at PierceHeight for PierceTime, then follows at CutHeight (not above PierceHeight).
// PierceStart shows the pierce height reached, PierceEnd following at the cutting height.
void MC_MoveFollowIn_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime,
                            double PierceHeight, double CutHeight, double CurHeight, double Distance, double Velocity,
                            double Acceleration, double Deceleration, double Jerk, int32_t BufferMode,
                            IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy, IEC_BOOL* Active,
                            IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveLeapFrog(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double SetHeight,
                     double CurHeight, double Distance, double LeapHeight, double LiftHeight, double RemainTime,
                     double RemainDistance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t BufferMode, IEC_BOOL* LeapDone, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveLeapFrog_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime,
                            double PierceHeight, double CutHeight, double CurHeight, double Distance, double LeapHeight,
                            double LiftHeight, double RemainTime, double RemainDistance, double Velocity,
                            double Acceleration, double Deceleration, double Jerk, int32_t BufferMode,
                            IEC_BOOL* LeapDone, IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy,
                            IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID);

// Ends following (state byte iFollowOutState, flag lastFollowOut): AxisCmd_FollowOut into the
// buffered ring, admitted only while the axis follows (live state). It is posted aborting whatever
// BufferMode says, so it always takes over from following. Idle, Busy follows Execute. An abort (51)
// shows as CommandAborted.
void MC_MoveFollowOut(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
                      int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                      uint16_t* ErrorID);

// Writes the axis's velocity-additive slot at every call; Done, Busy and Active show Enable. An axis
// index outside 0..100 writes nothing and shows MC_ERROR_AXIS_CONFIG_ERROR while Enable is TRUE; a
// value the mode adds (Velocity, or Distance per cycle) that is no finite number switches the slot
// off and shows MC_ERROR_PARAMETER_NOT_CORRECT.
void MC_ExternalAdditive(AXIS_REF* Axis, bool Enable, int32_t VelAdditiveMode, double Velocity, double Distance,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID);
