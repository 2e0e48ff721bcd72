// SDO upload and download, register read and write.
#include "ecatserver/ethercatHandler.h"

void ethercatHandler::download_sdo(const DownLoadinfo &downloadinfo)
{
    notServed("download_sdo");
}

int64_t ethercatHandler::upload_sdo_i(const UpLoadinfo &uploadinfo)
{
    notServed("upload_sdo_i");
}

double ethercatHandler::upload_sdo_d(const UpLoadinfo &uploadinfo)
{
    notServed("upload_sdo_d");
}

void ethercatHandler::write_reg(const Write_Reg &writereg)
{
    notServed("write_reg");
}

int64_t ethercatHandler::read_reg_i(const Read_Reg &readreg)
{
    notServed("read_reg_i");
}

double ethercatHandler::read_reg_d(const Read_Reg &readreg)
{
    notServed("read_reg_d");
}
