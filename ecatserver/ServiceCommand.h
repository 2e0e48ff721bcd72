// What every method of the ethercat service that runs a command of the tool shares: the option
// values it hands to the command, the set-up that applies them, and the locks that keep two runs of
// one command kind (whose result table is process-wide) from mixing their results.
//
// A method makes a fresh command, applies commonSetup (with the selection or type of its request where
// it takes one), holds the lock of the command's result table from before the run until it has
// copied the result, and drops the command.
//
// commonSetup is also where a request's texts are checked, before anything else of the request is
// used: a text with a NUL byte in it would reach the tool cut short at the NUL (a file name, a
// selection, a value), so it is refused, naming its field.
#pragma once

#include "ecatserver/Command.h"

#include <mutex>
#include <string>

namespace apache::thrift {
class TBase;
}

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

// What a request puts in place of an option value; nullptr keeps the option's.  `record` is the
// request record of a method that takes one: every text field of it is checked.  A method whose
// request is a master text alone ("masterindex") passes only `masters`.
struct SetupFromRequest {
    const std::string *masters = nullptr;
    const std::string *positions = nullptr;
    const std::string *dataType = nullptr;
    const apache::thrift::TBase *record = nullptr;
};

// Refuses a request whose texts hold a NUL byte: std::runtime_error "Request field '<name>' refused:
// it holds a NUL byte".
void refuseNulInRequest(const SetupFromRequest &request);

// Checks the request's texts (refuseNulInRequest), then gives a fresh command the option values, in
// the order masters, verbosity, aliases, positions, domains, data type, output file, skin, force.
void commonSetup(Command &command, const SetupFromRequest &request = {});

// The process-wide results of the tool's commands, one lock each.
enum class ResultTable { Slaves, Config, Pdos, Sdos, Domains, Crc, SiiWrite, FoeWrite };
std::mutex &resultLock(ResultTable table);

}  // namespace ecat_service

// The number of PDO entries mapped in the slave configurations of every master: it sizes the PDO
// share table. Prints "no config" when the bus has no configuration (0). A failure of the
// configuration command (no master device, ...) leaves as its exception.
int get_pdo_num();
