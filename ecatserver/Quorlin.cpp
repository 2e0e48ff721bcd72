// The EtherCAT tool on the command line, over the same commands the RPC service runs: the engine reads
// and writes SDO entries through it.  With ETHERCAT_SIMULATION=1 it works on the simulated bus, and
// ETHERCAT_SIMULATION_STATE names the file that carries the simulated values from one run to the next.
#include "ecatserver/CommandLine.h"

int main(int argc, char **argv)
{
    const std::vector<std::string> words(argv, argv + argc);
    return runToolProcess(words);
}
