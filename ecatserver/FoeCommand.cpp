/*
 * Turns the numbers an FoE transfer ends with into fixed texts by table lookup, and gives a
 * fallback text for a number outside its table.
 */
#include "ecatserver/FoeCommand.h"

FoeCommand::FoeCommand(const std::string &name, const std::string &briefDescription)
    : Command(name, briefDescription)
{
}

std::string FoeCommand::resultText(int result)
{
    // The position in the table is the result value, so the order must stay: entry 8 is
    // FOE_OPCODE_ERROR, the value of kOpcodeError.
    static const char *const names[] = {
        "FOE_BUSY",           "FOE_READY",          "FOE_IDLE",
        "FOE_WC_ERROR",       "FOE_RECEIVE_ERROR",  "FOE_PROT_ERROR",
        "FOE_NODATA_ERROR",   "FOE_PACKETNO_ERROR", "FOE_OPCODE_ERROR",
        "FOE_TIMEOUT_ERROR",  "FOE_SEND_RX_DATA_ERROR", "FOE_RX_DATA_ACK_ERROR",
        "FOE_ACK_ERROR",      "FOE_MBOX_FETCH_ERROR", "FOE_READ_NODATA_ERROR",
        "FOE_MBOX_PROT_ERROR",
    };
    if (result < 0 || result >= static_cast<int>(sizeof names / sizeof names[0]))
        return "???";
    return names[result];
}

std::string FoeCommand::errorText(int errorCode)
{
    static const char *const texts[] = {
        "Not found.", "Access denied.", "Disk full.",       "Illegal.",    "Packet number wrong.", "Already exists.",
        "No user.",   "Bootstrap only.", "Not Bootstrap.", "No rights.", "Program Error.",
    };
    // These bounds match the eleven texts by hand, so both change together; 0x8002 gives index 1,
    // "Access denied."
    if (errorCode < 0x8001 || errorCode > 0x800b)
        return "Unknown error code";
    return texts[errorCode - 0x8001];
}
