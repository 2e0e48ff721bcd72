// Interpolation channel cycle.
#include "nc/NC_Channel.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

int NCI_ChanAxisNum(int c)
{
    const int num = NCI_Para(c).AxisNum;
    return num < 0 ? 0 : (num > CHAN_AXIS_MAX ? CHAN_AXIS_MAX : num);
}

int NCI_ChanAxis(int c, int i)
{
    if (i < 0 || i >= NCI_ChanAxisNum(c)) {
        return -1;
    }
    const int a = NCI_Para(c).AxisID[i];
    return NC_AxisConfigured(a) ? a : -1;
}

void NCI_GetSplitAxisCoord(int c, PmCartScara *coord)
{
    const MC_Chan_para &para = NCI_Para(c);
    const int ax = NCI_ChanAxis(c, 0);
    const int ay = NCI_ChanAxis(c, 1);
    switch (para.MotionModel) {
    case 0:
        if (ax >= 0) {
            coord->xyz.x = NC_GetAxisSetPos(ax);
        }
        if (ay >= 0) {
            coord->xyz.y = NC_GetAxisSetPos(ay);
        }
        coord->xyz.z = 0.0;
        break;
    case 1: {
        if (ax < 0 || ay < 0) {
            break;
        }
        const double a1 = PM_fmod(NC_GetAxisSetPos(ax), 360.0) * kPi / 180.0;
        const double a2 = PM_fmod(NC_GetAxisSetPos(ay), 360.0) * kPi / 180.0;
        const double L1 = para.InnerArmLen;
        const double L2 = para.OuterArmLen;
        coord->hand = PM_ScaraHandCoord(a2);
        coord->xyz.x = L2 * std::cos(a1 + a2) + L1 * std::cos(a1);
        coord->xyz.y = L2 * std::sin(a1 + a2) + L1 * std::sin(a1);
        coord->xyz.z = 0.0;
        coord->Inner = a1;
        coord->Outer = a2;
        break;
    }
    default:
        break;
    }
}

void NC_MultipleControl(int c) { (void)c; }
