// Coupling record of an axis: gearing, camming, coupled velocity and the slaves that
// registered for error propagation. The gearing, cam and catch-up modules own it; the
// control cycle reads its master list (pass order) and the output stage its velocity.
#pragma once

#include <cstdint>

#include "nc/NC_FlySaw.h"

constexpr int NC_COUPLE_MAX = 20;  // masters of one axis, slaves registered with one axis

struct NC_Couple_t {
  bool Reset;                        // reset request passed down the chain of slaves
  int idx;                           // valid entries in SlavesID
  int SlavesID[NC_COUPLE_MAX];       // registered slave axes, -1 in a free entry
  int AxisError;                     // coupling error id of this axis
  int iSlaveType;                    // E_MC_GearType of the running gearing
  int num;                           // masters in use, 0 when not coupled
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
  double fMasterInitVel;             // master's set velocity when the catch-up was planned
  double fMasterPos;                 // master synchronisation position
  double fSlavePos;                  // slave synchronisation position
  double fCalVel;                    // coupled velocity of this cycle
  double fCalVel_1;                  // coupled velocity of the previous cycle
  double s_1;                        // catch-up displacement of the previous cycle
  NC_FlySaw FlySaw;                  // the catch-up plan
};
