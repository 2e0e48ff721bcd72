// Files written to slaves over FoE; SII images written into slaves and read into files.
#include "ecatserver/ethercatHandler.h"

int32_t ethercatHandler::th_foe_write(const WriteFoe &write_foe)
{
    notServed("th_foe_write");
}

int32_t ethercatHandler::th_sii_write(const SiiXml &sii_xml)
{
    notServed("th_sii_write");
}

int32_t ethercatHandler::th_sii_read(const SiiXml &sii_xml)
{
    notServed("th_sii_read");
}
