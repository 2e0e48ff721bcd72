// Application-layer state requests of the selected slaves.
#include "ecatserver/ethercatHandler.h"

void ethercatHandler::slave_state_change(const slavestate &slave_state)
{
    notServed("slave_state_change");
}
