// Catch-up planning for gear-in-position and the flying saw.
#include "nc/NC_FlySaw.h"

#include "nc/NC_Error.h"

NC_FlySaw NC_GearPos_TypeChoose(int, int) { return NC_FlySaw{false, MC_ERROR_PARAMETER_NOT_CORRECT}; }

NC_FlySaw NC_GearVel_TypeChoose(int) { return NC_FlySaw{false, MC_ERROR_PARAMETER_NOT_CORRECT}; }

int NC_GearPos_Motion(int) { return MC_ERROR_PARAMETER_NOT_CORRECT; }
