// Interpolation channels: the channel's axes and present point, and the intake that turns line and circle
// entries of the channel's move ring into segments of its path queue.
#pragma once

#include "nc/MQ_ItpQueue.h"
#include "nc/NC_Blend.h"
#include "nc/NC_Kernel.h"

inline NC_private_chan_t &NCI_Priv(int c) { return *g_NC.pri->ChanPri[c]; }
inline MC_Chan_para &NCI_Para(int c) { return g_NC.hal->Para.ChanPara[c]; }

// The channel holds its axes: Mode Auto or Manual.
bool NCI_HoldsAxes(int c);
// The axes and kinematics the channel runs on (taken when it took its axes, see NC_ChanAxes_t).
inline const NC_ChanAxes_t &NCI_Axes(int c) { return NCI_Priv(c).stAxes; }
// Takes the axes and kinematics from the channel's parameters (each cycle while it holds no axes).
void NCI_TakeAxes(int c);
// Number of channel axes, AxisNum within 0 .. 24.
int NCI_ChanAxisNum(int c);
// NC axis of channel axis i, or -1 when the configuration names no configured axis there.
int NCI_ChanAxis(int c, int i);

// Refusal of channel command `cmd` in channel mode `mode` and state `state`: 0 admitted, else the error.
int NCI_CheckChanCmd(int mode, int state, int cmd);
// The axes and kinematics the channel runs on let it drive its axes: 2 to 24 distinct configured axes that
// run moves of their own (continuous axes, gantry masters), a known motion model and, for a SCARA, arms of
// a length.
bool NCI_CheckChanConfig(int c);
// Path settings of a new program: absolute coordinates, no blending, no feed, and the smallest non-zero
// acceleration, deceleration and jerk of the channel's axes.
void NCI_StartInit(int c);

// The channel's present Cartesian point from the set positions of its axes; for a SCARA channel also the
// arm configuration and the joint angles in radians. An unknown motion model leaves coord untouched, a
// missing channel axis leaves its coordinate untouched.
void NCI_GetSplitAxisCoord(int c, PmCartScara *coord);

// Takes a line or circle entry into the path queue of channel n (at least 2 free places needed):
// 0 queued; -1 dropped (no length, or a circle of radius 0); else an error id, nothing queued.
int NCI_HandleMoveItp(int n, const Itp_Buf_t *Cmd);
// Completes segment buf, joins it to buf_1 (the newest queued segment, or a record of type 0 holding
// only the start point as its end point) and queues it: 0 or the error of NCI_LimitItpVel.
int NCI_InsertCmdToPri(int n, MQ_ItpData *buf_1, MQ_ItpData *buf);
// Velocity of a segment from its own or the modal feed within every channel axis's AxisVeloMax, an arc's
// centripetal bounds, and the channel's path limits: 0, 514 without a velocity, 46 without limits.
int NCI_LimitItpVel(int n, MQ_ItpData *data);
// Blend segment `corner` for the corner between two lines; trims data1 and data2 to its tangent points.
// Other corner types leave the corner an empty arc at the corner point.
void NCI_CalCorner(E_ItpCorner type, double tolerance, MQ_ItpData *data1, MQ_ItpData *data2,
                   PmCornerBlend *blend, MQ_ItpData *corner);
