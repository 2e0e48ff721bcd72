// What every method of the ethercat service that runs a command of the tool shares: the option
// values it hands to the command, the set-up that applies them, and the locks that keep two runs of
// one command kind (whose result table is process-wide) from mixing their results.
//
// A method makes a fresh command, applies commonSetup (with the selection or type of its request where
// it takes one), holds the lock of the command's result table from before the run until it has
// copied the result, and drops the command.
#pragma once

#include "ecatserver/Command.h"

#include <mutex>
#include <string>

namespace ecat_service {

// The option values: every master, alias, position and domain, no data type, output file or skin,
// normal verbosity, no force, and no arguments.
extern const std::string masters;
extern const std::string positions;
extern const std::string aliases;
extern const std::string domains;
extern const std::string dataTypeStr;
extern const std::string outputFile;
extern const std::string skin;
extern const Command::Verbosity verbosity;
extern const bool force;
extern const Command::StringVector commandArgs;

// What a request puts in place of an option value; nullptr keeps the option's.
struct SetupFromRequest {
    const std::string *masters = nullptr;
    const std::string *positions = nullptr;
    const std::string *dataType = nullptr;
};

// Gives a fresh command the option values, in the order masters, verbosity, aliases, positions,
// domains, data type, output file, skin, force.
void commonSetup(Command &command, const SetupFromRequest &request = {});

// The process-wide results of the tool's commands, one lock each.
enum class ResultTable { Slaves, Config, Pdos, Sdos, Domains, Crc, SiiWrite, FoeWrite };
std::mutex &resultLock(ResultTable table);

}  // namespace ecat_service

// The number of PDO entries mapped in the slave configurations of every master: it sizes the PDO
// share table. Prints "no config" when the bus has no configuration (0). A failure of the
// configuration command (no master device, ...) leaves as its exception.
int get_pdo_num();
