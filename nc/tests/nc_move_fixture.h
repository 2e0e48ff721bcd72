// An axis with a drive that follows its command: powered through the power module, its
// feedback looped back from the motor position command every cycle.
#pragma once

#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"

class MoveFixture : public KernelFixture {
 public:
  explicit MoveFixture(int n = 1) : KernelFixture(n) {
    for (int a = 0; a < n; ++a) {
      MC_Axis_para &p = para(a);
      p.bData[EncoderDir] = 1;
      p.dData[AxisOutPutScale] = 0.001;
      p.dData[AxisVeloMax] = 100.0;
      p.dData[AxisAcc] = 1000.0;
      p.dData[AxisDcc] = 1000.0;
      p.dData[AxisJerk] = 1e5;
      p.dData[VelocityScaleFactor] = 1.0;
      power(a);
    }
    step();
  }

  // One control cycle; the drive then takes its command as its new position.
  void step(int k = 1) {
    for (int i = 0; i < k; ++i) {
      cycle();
      for (int a = 0; a < g_NC.pri->Axis_num; ++a) pins(a).motorPosFb = pins(a).motorPosCmd;
    }
  }

  int post(int a, int type, double pos, int mode = MC_Buffered, double vel = 50.0) {
    Axis_Buf_t e{};
    e.Type = type;
    e.BufferMode = mode;
    e.BufData.MovePTP.pos = pos;
    e.BufData.MovePTP.vel = vel;
    return nc_ring::post(hal().Axis[a].BufQueue, e);
  }
  Axis_Buf_t &entry(int a, int slot) { return hal().Axis[a].BufQueue.CmdBuf[slot]; }
  double set_pos(int a) { return status(a).dState[NTP_SetPos]; }

  // Steps until the entry is answered (at most `limit` cycles); the cycles taken.
  int run_until_answered(int a, int slot, int limit = 5000) {
    int i = 0;
    for (; i < limit && !entry(a, slot).Done && !entry(a, slot).Error; ++i) step();
    return i;
  }
};
