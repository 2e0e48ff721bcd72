// A small PLC stand-in for the simulated machine that runs a path on an interpolation channel through the
// PLC's own blocks, one call per PLC scan: attaches the NC memory segment as the PLC does, powers the
// channel's axes (MC_Power), hands them to the channel (ITP_SetChanMode Auto), appends the feed, the corner
// blending and the path elements (ITP_SetFeedVel, ITP_SetCorner, ITP_AppendLine, ITP_AppendCircle), starts
// the channel (ITP_PrgStart) and waits until the path has come to rest (ITP_ChanStatus).
//
//   nc_post_path [--no-wait] [--channel C] [--axes A,B[,...]] [--scara L1,L2] [--feed F] [--corner TOL] POINT...
//
// POINT is X,Y for a straight line to (X, Y), or X,Y,I,J,cw / X,Y,I,J,ccw for an arc to (X, Y) about the
// centre (I, J) relative to its start. --axes gives the channel these NC axes as the loader would (a
// Cartesian channel, or a two-arm SCARA with --scara); without it the channel keeps its configuration
// (sim/machine.sh loads sim/NcConfig.ini). --corner blends corners between lines with circles within TOL.
// Prints "done X Y" (the channel's point) or "error N" (the channel's error or a block's refusal); exit
// status 0 when the path ended without error. The channel is given back to its axes (AxisCtrl) at the end.
// With --no-wait it returns as soon as the channel runs ("running"), leaving the path to run on and the
// channel in Auto.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rtapi.h"

#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"
#include "plc/interface/ITP_Channel.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/NCInterface.h"
#include "sim/cli_numbers.h"

namespace {

bool WaitFor(const std::function<bool()> &cond, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

std::vector<std::string> Split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

bool ToDouble(const std::string &s, double *v) { return simcli::Finite(s.c_str(), *v); }

// One path element from its command-line form; false when it is none.
bool ParsePoint(const std::string &arg, Itp_Buf_t *e) {
  const std::vector<std::string> f = Split(arg, ',');
  *e = Itp_Buf_t{};
  double v[4] = {};
  if (f.size() == 2) {
    if (!ToDouble(f[0], &v[0]) || !ToDouble(f[1], &v[1])) return false;
    e->Type = ItpCmd_Line;
    e->CmdPara.Line = ItpLinePara{v[0], v[1], 0.0, 0.0};
    return true;
  }
  if (f.size() != 5 || (f[4] != "cw" && f[4] != "ccw")) return false;
  for (int i = 0; i < 4; ++i)
    if (!ToDouble(f[i], &v[i])) return false;
  e->Type = ItpCmd_Circle;
  ItpCirclePara &c = e->CmdPara.Circle;
  c.x = v[0];
  c.y = v[1];
  c.i = v[2];
  c.j = v[3];
  c.ClockWise = f[4] == "cw";
  return true;
}

// The channel as the PLC sees it: its ITP_ blocks on one channel reference.
class Channel {
 public:
  Channel(NC_hal_data_t *nc, int c) : nc_(nc), c_(c) { ref_.CHANADDR = c; }

  // The channel status as of now (ITP_ChanStatus).
  const NCITOPLC_CHAN_REF &status() {
    ITP_ChanStatus(&ref_);
    return ref_.NCITOPLC;
  }
  int state() { return status().STATE; }
  int error() { return status().ERRORCODE; }

  // Gives the command block a rising edge of Execute, waits until the kernel has taken the command and
  // published the status of that cycle, then lets Execute fall. 0, or the block's refusal.
  int command(int type, int mode = 0) {
    status();
    FunctionState fs{};
    IEC_BOOL err = false;
    int32_t id = 0;
    const auto block = [&](bool execute) {
      switch (type) {
        case ItpCmd_Start: ITP_PrgStart(&ref_, execute, &fs, &err, &id); break;
        case ItpCmd_Pause: ITP_PrgPause(&ref_, execute, &fs, &err, &id); break;
        case ItpCmd_Reset: ITP_Reset(&ref_, execute, &fs, &err, &id); break;
        default: ITP_SetChanMode(&ref_, execute, mode, &fs, &err, &id); break;
      }
    };
    block(true);
    const int32_t refusal = err ? id : 0;
    if (refusal == 0) {
      WaitFor([&] { return nc_ring::empty(nc_->Chan[c_].CmdQueue); }, 1.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    block(false);
    return refusal;
  }

  // Appends a path element or setting through its ITP_ block: 0, or the block's refusal.
  int element(const Itp_Buf_t &e) {
    switch (e.Type) {
      case ItpCmd_Line:
        return ITP_AppendLine(&ref_, e.CmdPara.Line.x, e.CmdPara.Line.y, e.CmdPara.Line.Velocity);
      case ItpCmd_Circle: {
        const ItpCirclePara &c = e.CmdPara.Circle;
        return ITP_AppendCircle(&ref_, c.ClockWise, c.x, c.y, c.i, c.j, c.Velocity);
      }
      case ItpCmd_FeedVel:
        return ITP_SetFeedVel(&ref_, e.CmdPara.FeedVel);
      default:
        return ITP_SetCorner(&ref_, e.CmdPara.Corner.type, e.CmdPara.Corner.error);
    }
  }

  // Powers every axis of the channel through MC_Power, one call per PLC scan; false when one does not come up.
  bool power() {
    const MC_Chan_para &p = nc_->Para.ChanPara[c_];
    for (int i = 0; i < p.AxisNum && i < CHAN_AXIS_MAX; ++i) {
      AXIS_REF ref{};
      ref.NCADDR = p.AxisID[i];
      if (ref.NCADDR < 0 || ref.NCADDR >= nc_->UsedAxisNum) continue;
      IEC_BOOL status = false, valid = false, error = false;
      uint16_t error_id = 0;
      const auto powered = [&] {
        MC_Power(&ref, true, true, true, &status, &valid, &error, &error_id);
        return status && ref.NCTOPLC.AXISSTATE != MC_Axis_Disabled;
      };
      if (!WaitFor(powered, 5.0)) {
        std::fprintf(stderr, "nc_post_path: the drive of axis %d did not power up (error %d)\n", ref.NCADDR,
                     error ? error_id : 0);
        return false;
      }
    }
    return true;
  }

 private:
  NC_hal_data_t *nc_;
  int c_;
  NCI_CHAN_REF ref_{};
};

struct Options {
  int channel = 0;
  std::vector<int> axes;
  double inner = 0.0, outer = 0.0;
  bool scara = false;
  double feed = 50.0;
  double corner = 0.0;
  bool no_wait = false;
  std::vector<Itp_Buf_t> path;
};

bool ParseArgs(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--no-wait") {
      o->no_wait = true;
    } else if (a == "--channel" && has_value) {
      if (!simcli::Integer(argv[++i], 0, NC_CHANNEL_SLOT_NUM - 1, o->channel)) return false;
    } else if (a == "--axes" && has_value) {
      for (const std::string &s : Split(argv[++i], ',')) {
        int axis = -1;
        if (!simcli::Integer(s.c_str(), 0, NC_AXIS_SLOT_NUM - 1, axis)) return false;
        o->axes.push_back(axis);
      }
    } else if (a == "--scara" && has_value) {
      const std::vector<std::string> l = Split(argv[++i], ',');
      if (l.size() != 2 || !ToDouble(l[0], &o->inner) || !ToDouble(l[1], &o->outer)) return false;
      o->scara = true;
    } else if (a == "--feed" && has_value) {
      if (!ToDouble(argv[++i], &o->feed)) return false;
    } else if (a == "--corner" && has_value) {
      if (!ToDouble(argv[++i], &o->corner)) return false;
    } else {
      Itp_Buf_t e;
      if (!ParsePoint(a, &e)) {
        std::fprintf(stderr, "nc_post_path: not a path element: %s\n", a.c_str());
        return false;
      }
      o->path.push_back(e);
    }
  }
  // The move ring holds 49 entries, two of them the settings.
  return !o->path.empty() && o->path.size() <= ITP_BUF_QUEUE_NUM - 3 && o->axes.size() <= CHAN_AXIS_MAX;
}

int Run(NC_hal_data_t *nc, const Options &o) {
  if (o.channel < 0 || o.channel >= nc->UsedChannelNum) {
    std::fprintf(stderr, "nc_post_path: channel %d is not configured (%d channels)\n", o.channel,
                 nc->UsedChannelNum);
    return 1;
  }
  if (!o.axes.empty()) {
    MC_Chan_para &p = nc->Para.ChanPara[o.channel];
    p.AxisNum = static_cast<int32_t>(o.axes.size());
    for (size_t i = 0; i < o.axes.size(); ++i) p.AxisID[i] = o.axes[i];
    p.MotionModel = o.scara ? 1 : 0;
    p.InnerArmLen = o.inner;
    p.OuterArmLen = o.outer;
  }
  Channel ch(nc, o.channel);
  if (!ch.power()) return 1;
  // A channel left in an error or with a path of an earlier run starts over.
  if (ch.command(ItpCmd_Reset) != 0 ||
      !WaitFor([&] { return ch.state() == ItpState_StandStill || ch.state() == ItpState_Disabled; }, 2.0)) {
    std::fprintf(stderr, "nc_post_path: the channel did not come out of its reset (state %d)\n", ch.state());
    return 1;
  }
  if (ch.command(ItpCmd_Mode, ItpMode_Auto) != 0 || ch.error() != 0 || ch.status().MODE != ItpMode_Auto) {
    std::printf("error %d\n", ch.error());
    return 1;
  }
  Itp_Buf_t feed{};
  feed.Type = ItpCmd_FeedVel;
  feed.CmdPara.FeedVel = o.feed;
  Itp_Buf_t corner{};
  corner.Type = ItpCmd_Corner;
  corner.CmdPara.Corner = ItpCornerPara{ItpCorner_Circle, o.corner};
  int refusal = ch.element(feed);
  if (refusal == 0) refusal = ch.element(corner);
  for (size_t i = 0; i < o.path.size() && refusal == 0; ++i) refusal = ch.element(o.path[i]);
  if (refusal == 0) refusal = ch.command(ItpCmd_Start);
  if (refusal != 0) {
    std::printf("error %d\n", refusal);
    ch.command(ItpCmd_Mode, ItpMode_AxisCtrl);
    return 1;
  }
  if (o.no_wait) {
    if (WaitFor([&] { return ch.state() == ItpState_Running; }, 2.0)) {
      std::printf("running\n");
      return 0;
    }
    std::printf("error %d\n", ch.error());
    return 1;
  }
  WaitFor([&] { return ch.state() != ItpState_Running && ch.state() != ItpState_Buffer; }, 600.0);
  int status = 0;
  if (ch.error() != 0 || ch.state() != ItpState_StandStill) {
    std::printf("error %d\n", ch.error());
    status = 1;
  } else {
    std::printf("done %.6f %.6f\n", ch.status().XPOS, ch.status().YPOS);
  }
  ch.command(ItpCmd_Mode, ItpMode_AxisCtrl);
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: nc_post_path [--no-wait] [--channel C] [--axes A,B[,...]] [--scara L1,L2] [--feed F] [--corner TOL] "
                 "X,Y | X,Y,I,J,cw | X,Y,I,J,ccw ...\n");
    return 2;
  }
  const int module = rtapi_init("nc_post_path");
  if (module < 0) {
    std::fprintf(stderr, "nc_post_path: rtapi_init failed (%d)\n", module);
    return 1;
  }
  int status = 1;
  const int shm = rtapi_shmem_new(NC_SHM_KEY, module, NC_SHM_SIZE);
  void *mem = nullptr;
  if (shm < 0 || rtapi_shmem_getptr(shm, &mem) < 0) {
    std::fprintf(stderr, "nc_post_path: cannot attach the NC memory segment\n");
  } else {
    NcShmem = static_cast<NC_hal_data_t *>(mem);
    status = Run(NcShmem, o);
  }
  if (shm >= 0) rtapi_shmem_delete(shm, module);
  rtapi_exit(module);
  return status;
}
