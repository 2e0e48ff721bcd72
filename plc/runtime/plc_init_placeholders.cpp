// Stand-ins for the initialisations and program scans whose libraries are not part of the build yet:
// each leaves its instance untouched, flags bytes included. The library that defines one deletes its
// line here.
#include "plc/runtime/plc_block_inits.h"
#include "plc/runtime/plc_program_bodies.h"

// clang-format off
void FB_MACHINESTATERINGBUFFER_init__(FB_MACHINESTATERINGBUFFER*, BOOL) {}
void MC_EDGEVIBRATIONSUPPRESSION_init__(MC_EDGEVIBRATIONSUPPRESSION*, BOOL) {}
void MC_EXTERNALADDITIVE_init__(MC_EXTERNALADDITIVE*, BOOL) {}
void MC_GEARIN_init__(MC_GEARIN*, BOOL) {}
void MC_GEARINPOS_init__(MC_GEARINPOS*, BOOL) {}
void MC_GEAROUT_init__(MC_GEAROUT*, BOOL) {}
void MC_HEIGHTCALIBRATE_init__(MC_HEIGHTCALIBRATE*, BOOL) {}
void MC_HOME_init__(MC_HOME*, BOOL) {}
void MC_HOME2_init__(MC_HOME2*, BOOL) {}
void MC_JOG_init__(MC_JOG*, BOOL) {}
void MC_MOVEABSOLUTE_init__(MC_MOVEABSOLUTE*, BOOL) {}
void MC_MOVEFOLLOWIN2_init__(MC_MOVEFOLLOWIN2*, BOOL) {}
void MC_MOVEFOLLOWIN_SMOOTH_init__(MC_MOVEFOLLOWIN_SMOOTH*, BOOL) {}
void MC_MOVEFOLLOWOUT_init__(MC_MOVEFOLLOWOUT*, BOOL) {}
void MC_MOVELEAPFROG_SMOOTH_init__(MC_MOVELEAPFROG_SMOOTH*, BOOL) {}
void MC_MOVERELATIVE_init__(MC_MOVERELATIVE*, BOOL) {}
void MC_MOVESELFTUNING_init__(MC_MOVESELFTUNING*, BOOL) {}
void MC_MOVEVELOCITY_init__(MC_MOVEVELOCITY*, BOOL) {}
void MC_POWER_init__(MC_POWER*, BOOL) {}
void MC_READPARAMETER_init__(MC_READPARAMETER*, BOOL) {}
void MC_REALTIMECALIBRATE_init__(MC_REALTIMECALIBRATE*, BOOL) {}
void MC_RESET2_init__(MC_RESET2*, BOOL) {}
void MC_RESONANCESUPPRESSION_init__(MC_RESONANCESUPPRESSION*, BOOL) {}
void MC_SETOVERRIDE_init__(MC_SETOVERRIDE*, BOOL) {}
void MC_SETPOSITION_init__(MC_SETPOSITION*, BOOL) {}
void MC_STOP_init__(MC_STOP*, BOOL) {}
void MC_VIBRATIONSUPPRESSION_init__(MC_VIBRATIONSUPPRESSION*, BOOL) {}
void MC_WRITEPARAMETER_init__(MC_WRITEPARAMETER*, BOOL) {}
void PRG_Q7MVERSION2_init__(PRG_Q7MVERSION2*, BOOL) {}
void PRG_Q7MVERSION2EXT_init__(PRG_Q7MVERSION2EXT*, BOOL) {}
void PRG_CNCPIN_init__(PRG_CNCPIN*, BOOL) {}
// clang-format on

// clang-format off
void PRG_Q7MVERSION2_body__(PRG_Q7MVERSION2*) {}
void PRG_Q7MVERSION2EXT_body__(PRG_Q7MVERSION2EXT*) {}
void PRG_CNCPIN_body__(PRG_CNCPIN*) {}
// clang-format on
