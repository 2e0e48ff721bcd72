// Profile moves.
#include "nc/NC_Profile.h"

int NC_Profile_Stop(int, NC_Profile_t *) { return 0; }
