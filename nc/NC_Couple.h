// Coupling record of an axis: gearing, camming, coupled velocity and the slaves that
// registered for error propagation. The gearing, cam and catch-up modules own it; the
// control cycle reads its master list (pass order) and the output stage its velocity.
#pragma once

#include <cstdint>

#include "nc/NC_FlySaw.h"
#include "nc/NC_Interpolation.h"
#include "nc/NC_Motion.h"

constexpr int NC_COUPLE_MAX = 20;  // masters of one axis, slaves registered with one axis

struct NC_Couple_t {
  int num;                           // masters in use, 0 when not coupled
  int AxisError;                     // coupling error id of this axis
  double fCalVel;                    // coupled velocity of this cycle
  bool Reset;                        // reset request passed down the chain of slaves
  int idx;                           // valid entries in SlavesID
  int SlavesID[NC_COUPLE_MAX];       // registered slave axes, -1 in a free entry
  int iSlaveType;                    // E_MC_GearType of the running gearing
  int Master[NC_COUPLE_MAX];         // master axis indices; the first num are valid
  double fGearRatio[NC_COUPLE_MAX];  // ratio per master
  double fSlaveMaxVel;               // limits of the catch-up
  double fSlaveMaxAcc;
  double fSlaveMaxDcc;
  double fSlaveMaxJerk;
  int iCoupleSwitchFlag;             // state of the coupling error cycle
  int iGearRunSwitchFlag;            // gearing state: 0 start, 1 gearing in, 2 in gear, 20 failed
  int iGearingSwitchFlag;            // catch-up sub-state
  int iCoupleVelSwitchFlag;          // state of the coupled-velocity mode
  int iErrorSwitchFlag;              // state of the coupling error reset
  int iCamRunSwitchFlag;             // camming state
  int iCamActiveSwitchFlag;          // cam activation state
  double fCamMaster;                 // master position at cam start
  double fCamSlave;                  // slave position at cam start
  double fCamSuper;                  // what superimposed moves have added since the cam started
  double fMasterInitVel;             // master's set velocity when the catch-up was planned
  double fMasterPos;                 // master synchronisation position
  double fSlavePos;                  // slave synchronisation position
  double fCalVel_1;                  // coupled velocity of the previous cycle
  double s_1;                        // catch-up displacement of the previous cycle
  NC_FlySaw FlySaw;                  // the catch-up plan
  // The running cam command, copied when it was taken: the PLC may reuse its ring slot
  // while the cam runs.
  MoveCamIn_ctrl CamIn;
};

// ---- coupling errors and coupled velocity ----------------------------------------------

// Error id handed to a coupled partner for error e.
int NC_GearErrorTransform(int e);
// Error exchange of a slave with its masters, once per cycle of a gearing or a running cam.
void NC_CoupleError_Cycle(int n);
// Walks of the slave tree below axis n (each axis once): ask every slave to reset, check
// that all have, clear their errors and the registrations.
void NC_ResetGearError_SetFlag(int n);
bool NC_ResetGearError_CheckFlag(int n);
void NC_ResetGearError(int n);

// ---- electronic cam ------------------------------------------------------------------

// Segment laws of a cam table: the value of segment i at table abscissa x, 0 outside the
// segment (and for a segment index outside the table).
double NC_PolynomN(int i, int N, double x, const MC_CamPoints &t);
double NC_Besthorn(int i, double x, const MC_CamPoints &t);
double NC_Sinusline(int i, double x, const MC_CamPoints &t);
double NC_Modsin(int i, double x, const MC_CamPoints &t);
double NC_Modsin_V(int i, double x, const MC_CamPoints &t);
// First point index k with PointX[k] >= x; the last point when none is.
int NC_binary(const MC_CamPoints &t, double x);
// The table's value at x, taken within the table's abscissae (x is clamped to them).
double NC_CamValue(const MC_CamPoints &t, double x);
// A table the cam can run on: 2 to 50 points with finite, strictly ascending abscissae,
// a known law and finite coefficients for every segment, a finite start value.
bool NC_CamTableValid(const MC_CamPoints &t);
