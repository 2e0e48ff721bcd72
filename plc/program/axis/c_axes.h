// Block types of three further axes C0, C1 and C2 that no program of this machine runs: the executor
// of their global motion instances and their power and following-error block. A machine variant that
// uses them adds control blocks that set the instances' inputs, in the pattern of the fly-cut axes.
#pragma once

#include "plc/interface/iec_motion_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

// Runs every C-axis motion instance once per scan, at one place.
struct FB_C0C1C2ACTMOVEMOTION {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_AXIS_REF_p AXIS_C0;
  __IEC_AXIS_REF_p AXIS_C1;
  __IEC_AXIS_REF_p AXIS_C2;
  SegmentRef<MC_POWER> G_C0POWER;
  SegmentRef<MC_POWER> G_C1POWER;
  SegmentRef<MC_POWER> G_C2POWER;
  SegmentRef<MC_MOVEABSOLUTE> G_C1MOVEABS;
  SegmentRef<MC_MOVEABSOLUTE> G_C2MOVEABS;
  SegmentRef<MC_MOVERELATIVE> G_C1MOVEREL;
  SegmentRef<MC_MOVERELATIVE> G_C2MOVEREL;
  SegmentRef<MC_MOVEVELOCITY> G_C1MOVEVEL;
  SegmentRef<MC_MOVEVELOCITY> G_C2MOVEVEL;
  SegmentRef<MC_STOP> G_C1STOP;
  SegmentRef<MC_STOP> G_C2STOP;
  SegmentRef<MC_HOME> G_C1HOME;
  SegmentRef<MC_HOME> G_C2HOME;
  SegmentRef<MC_RESET2> G_C1REST;
  SegmentRef<MC_RESET2> G_C2REST;
  SegmentRef<MC_JOG> G_C1JOG;
  SegmentRef<MC_JOG> G_C2JOG;
  SegmentRef<MC_GEARIN> G_C1GEARIN;
  SegmentRef<MC_GEARIN> G_C2GEARIN;
  SegmentRef<MC_GEAROUT> G_C1GEAROUT;
  SegmentRef<MC_GEAROUT> G_C2GEAROUT;
  SegmentRef<MC_SETOVERRIDE> G_C1OVERRIDE;
  SegmentRef<MC_SETOVERRIDE> G_C2OVERRIDE;
  __IEC_LREAL_p G_DC0COORD;
  __IEC_LREAL_p G_DC1COORD;
  __IEC_LREAL_p G_DC2COORD;
  __IEC_LREAL_p G_DC0VELOCITY;
  __IEC_LREAL_p G_DC1VELOCITY;
  __IEC_LREAL_p G_DC2VELOCITY;
};

// Power requests of C1 and C2 into their power instances, and their following errors.
struct FB_C1C2AXISPOWER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_AXIS_REF_p AXIS_C1;
  __IEC_AXIS_REF_p AXIS_C2;
  SegmentRef<MC_POWER> G_C1POWER;
  SegmentRef<MC_POWER> G_C2POWER;
  __IEC_BOOL_p G_BC1POWERENABLE;
  __IEC_BOOL_p G_BC1POSENABLE;
  __IEC_BOOL_p G_BC1NEGENABLE;
  __IEC_BOOL_p G_BC2POWERENABLE;
  __IEC_BOOL_p G_BC2POSENABLE;
  __IEC_BOOL_p G_BC2NEGENABLE;
  __IEC_LREAL_p G_DC1POSERROR;
  __IEC_LREAL_p G_DC2POSERROR;
  __IEC_LREAL_p G_DC1MAXPOSERROR;
  __IEC_LREAL_p G_DC2MAXPOSERROR;
  __IEC_BOOL_p G_BC1POSERRORALARM;
  __IEC_BOOL_p G_BC2POSERRORALARM;
};

#pragma pack(pop)

// Both initialisations store the NC axis slot of each bound C axis (NA_Axis_C2, NA_Axis_C1,
// NA_Axis_C0, in that order) into its reference, unless the reference is forced.
void FB_C0C1C2ACTMOVEMOTION_init__(FB_C0C1C2ACTMOVEMOTION* data__, BOOL retain);
void FB_C0C1C2ACTMOVEMOTION_body__(FB_C0C1C2ACTMOVEMOTION* data__);
void FB_C1C2AXISPOWER_init__(FB_C1C2AXISPOWER* data__, BOOL retain);
void FB_C1C2AXISPOWER_body__(FB_C1C2AXISPOWER* data__);
