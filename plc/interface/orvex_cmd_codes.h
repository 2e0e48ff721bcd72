// Command codes of the CNC command ring: the task controller's message type numbers.
//
// The numbers come from the engine's message table (engine/emc_msg_table.hh), the one place that
// names them; the table is plain preprocessor rows, so the PLC takes the numbers without the NML
// library. `orvex_cmd::EMC_AXIS_JOG` is the number of the row EMC_AXIS_JOG, and so on for every row
// that has a type number.
#pragma once

#include <cstdint>

#include "engine/emc_msg_table.hh"

namespace orvex_cmd {

#define ORVEX_CMD_CODE_CASE(num, name) inline constexpr int32_t name = num;
#define ORVEX_CMD_CODE_NAMED(num, name) inline constexpr int32_t name = num;
#define ORVEX_CMD_CODE_NONUM(num, name)
#define ORVEX_CMD_CODE(num, name, Class, Base, image, flags, members) ORVEX_CMD_CODE_##flags(num, name)
#define ORVEX_CMD_CODE_O(num, name, Class, Base, image, flags, members, items) ORVEX_CMD_CODE_##flags(num, name)
#define ORVEX_CMD_IGNORE(...)

EMC_COMMAND_MESSAGES(ORVEX_CMD_CODE, ORVEX_CMD_CODE_O, ORVEX_CMD_CODE, ORVEX_CMD_IGNORE, ORVEX_CMD_IGNORE,
                     ORVEX_CMD_IGNORE)

#undef ORVEX_CMD_CODE_CASE
#undef ORVEX_CMD_CODE_NAMED
#undef ORVEX_CMD_CODE_NONUM
#undef ORVEX_CMD_CODE
#undef ORVEX_CMD_CODE_O
#undef ORVEX_CMD_IGNORE

}  // namespace orvex_cmd
