// Application-layer state requests of the selected slaves. The call returns once the master has
// accepted every request; the state shows later in the slave information.
#include "ecatserver/ethercatHandler.h"

#include "ecatserver/CommandStates.h"
#include "ecatserver/ServiceCommand.h"

void ethercatHandler::slave_state_change(const slavestate &slave_state)
{
    const Command::StringVector args{slave_state.request_states};
    CommandStates command;
    ecat_service::SetupFromRequest setup;
    setup.masters = &slave_state.master_index;
    setup.positions = &slave_state.slave_position;
    setup.record = &slave_state;
    ecat_service::commonSetup(command, setup);
    command.execute(args);
}
