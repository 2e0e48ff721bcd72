// The general-axis container FB_GENERALAXISLISTEN, its switch conditioning FB_GENERALAXISSINGEL and
// the per-axis wrapper FB_GENERALAXISCONTROL.
#include <cstdint>

#include "plc/program/blocks/FB_GENERALAXISLISTEN.h"
#include "plc/program/generalaxis/general_axis_support.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// EN is passed as 1 and ENO as null, so the function runs unconditionally and only its result
// matters. The result is reduced to a plain bool.
bool conditioned(BOOL v, BOOL polarity) { return FUN_SINGALLOGIC(1, nullptr, v, polarity) != 0; }

// Runs one scan of the given filter and returns the output of that same scan. The instance keeps
// state between calls, so each signal needs its own instance, called once per scan. The inputs
// have to be set before the body runs, otherwise the filter works on the previous scan's sample.
bool filtered(FB_10MSFILTER& f, BOOL raw, BOOL polarity, TIME filter_time) {
  plc_set_member(f.TON_IN, raw);
  plc_set_member(f.LIMITLOGIC, polarity);
  plc_set_member(f.FILTERTIME, filter_time);
  FB_10MSFILTER_body__(&f);
  return f.TON_OUT.value != 0;
}

}  // namespace

void FB_GENERALAXISSINGEL_init__(FB_GENERALAXISSINGEL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  // The filters cover every array element, one more than there are controlled axes, so the body
  // can run over the full arrays without meeting an uninitialised instance.
  for (int i = 0; i < kGeneralAxisElements; ++i) {
    FB_10MSFILTER_init__(&data__->ZEROFILTER[i], retain);
    FB_10MSFILTER_init__(&data__->POSFILTER[i], retain);
    FB_10MSFILTER_init__(&data__->NEGFILTER[i], retain);
  }
  // GA_AT and GA_SET dereference these references without a null check, so the binding has to be
  // done before the first body call.
  FB_GENERALAXISSINGEL_REFS(GENERALAXIS_BIND_REF)
  FB_GENERALAXISSINGEL_LOCATED_REFS(GENERALAXIS_BIND_LOCATED)
}

// Conditions the three switches of every element and then picks the home signal. The container
// calls it ahead of the axis loop, so copy_in already sees this scan's home signal.
void FB_GENERALAXISSINGEL_body__(FB_GENERALAXISSINGEL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_GENERALAXISSINGEL& b = *data__;
  const TIME filter_time = PLC_GLOBAL(G_NFILTERTIME);
  for (int i = 0; i < kGeneralAxisElements; ++i) {
    const BOOL zero_logic = GA_AT(G_BAXISZEROLOGIC, i);
    const BOOL pos_logic = GA_AT(G_NAXISPOSLOGIC, i);
    const BOOL neg_logic = GA_AT(G_BAXISNEGLOGIC, i);
    // Each input is sampled once into a local, so the filter and the home selection below work on
    // the same value within a scan.
    const BOOL zero = GA_LOCATED(G_BIAXISZEROARR, i);
    const BOOL pos = GA_LOCATED(G_BIAXISPOSLIMITARR, i);
    const BOOL neg = GA_LOCATED(G_BIAXISNEGLIMITARR, i);
    GA_SET(G_BAXISZEROFILTERARR, i, filtered(b.ZEROFILTER[i], zero, zero_logic, filter_time));
    // The second pass reads the element back from the array instead of using the filter result
    // directly. If the array is write-protected, both writes are skipped and the existing value
    // stays. Between the two writes the element holds an intermediate value.
    GA_SET(G_BAXISZEROFILTERARR, i, conditioned(GA_AT(G_BAXISZEROFILTERARR, i), zero_logic));
    GA_SET(G_BAXISPOSLIMITFILTERARR, i, filtered(b.POSFILTER[i], pos, pos_logic, filter_time));
    GA_SET(G_BAXISPOSLIMITFILTERARR, i, conditioned(GA_AT(G_BAXISPOSLIMITFILTERARR, i), pos_logic));
    GA_SET(G_BAXISNEGLIMITFILTERARR, i, filtered(b.NEGFILTER[i], neg, neg_logic, filter_time));
    GA_SET(G_BAXISNEGLIMITFILTERARR, i, conditioned(GA_AT(G_BAXISNEGLIMITFILTERARR, i), neg_logic));
    // Selects which switch serves as home: 0 takes the zero switch, 1 the positive limit, and any
    // other value, 2 or -1 alike, the negative limit. The raw input is used here, not the filtered
    // one, so the filter time does not delay the home signal.
    const INT signal = GA_AT(G_NAXISHOMESIGNALARR, i);
    const bool home = signal == 0 ? conditioned(zero, zero_logic)
                      : signal == 1 ? conditioned(pos, pos_logic)
                                    : conditioned(neg, neg_logic);
    GA_SET(G_BAXISZEROSINGELARR, i, home);
  }
}

namespace {

// Step 1: the axis's elements into the composite block.
void copy_in(FB_GENERALAXISCONTROL* data__, int id) {
  // Runs before the composite body, so changes in the global arrays take effect in the same scan.
  // The clamp and release targets and their dynamics are absent on purpose of timing: requests()
  // latches them on the request edge instead.
  MC_AXISCONTROL& c = data__->AXISCONTROL;
  plc_set_member(c.CLAMPINPOS, GA_AT(G_DCLAMPINPOSARR, id));
  plc_set_member(c.TORQUEINPOS, GA_AT(G_DTORQUEINPOSARR, id));
  plc_set_member(c.DITORQUEVELOCITY, GA_AT(G_DCLAMPVELOCITYARR, id));
  // Takes the same array element as the torque velocity above, so one clamp velocity setting feeds
  // both inputs. The velocity for absolute positioning is DIAXISABSVELOCITY further down.
  plc_set_member(c.DIABSVELOCITY, GA_AT(G_DCLAMPVELOCITYARR, id));
  plc_set_member(c.OPERATIONMODEFB, GA_LOCATED(G_FIMODEOFOPERATIONDISPLAYARR, id));
  plc_set_member(c.BIAXISPOWEENABLE, GA_AT(G_BAXISPOWERENABLEARR, id));
  plc_set_member(c.BIAXISPOWEENABLENEGATIVE, GA_AT(G_BAXISPOWEENABLENEGATIVEARR, id));
  plc_set_member(c.BIAXISPOWEENABLEPOSITION, GA_AT(G_BAXISPOWERENABLEPOSITIONARR, id));
  plc_set_member(c.BIAXISZERO, GA_AT(G_BAXISZEROSINGELARR, id));
  plc_set_member(c.BISETAXISZEROPOS, GA_AT(G_BSETAXISZEROPOS, id));
  plc_set_member(c.NIAXISHOMINGMODE, GA_AT(G_NAXISHOMINGMODEARR, id));
  plc_set_member(c.NIAXISHOMESIGNAL, GA_AT(G_NAXISHOMESIGNALARR, id));
  plc_set_member(c.DIAXISHOMEOFFSET, GA_AT(G_DAXISHOMEOFFSETARR, id));
  plc_set_member(c.DIAXISHOMEPOSITION, GA_AT(G_DAXISHOMEPOSITIONARR, id));
  plc_set_member(c.DIAXISHOMINGVEL, GA_AT(G_DAXISHOMINGVELARR, id));
  plc_set_member(c.DIAXISABSPOSITION, GA_AT(G_DAXISABSPOSITIONARR, id));
  plc_set_member(c.DIAXISABSVELOCITY, GA_AT(G_DAXISABSVELOCITYARR, id));
  plc_set_member(c.DIACCELERATION, GA_AT(G_DACCELERATIONARR, id));
  plc_set_member(c.DIDECELERATION, GA_AT(G_DDECELERATIONARR, id));
  plc_set_member(c.DIJERK, GA_AT(G_DJERKARR, id));
  // The jog inputs go straight into the nested jog instance. Jogging has its own velocity but
  // shares acceleration, deceleration and jerk with absolute positioning, so changing those arrays
  // affects both.
  plc_set_member(c.MOVEJOG.VELOCITY, GA_AT(G_DAXISJOGCONTROLVELARR, id));
  plc_set_member(c.MOVEJOG.ACCELERATION, GA_AT(G_DACCELERATIONARR, id));
  plc_set_member(c.MOVEJOG.DECELERATION, GA_AT(G_DDECELERATIONARR, id));
  plc_set_member(c.MOVEJOG.JERK, GA_AT(G_DJERKARR, id));
  plc_set_member(c.BIAXISJOGFORWARDENABLE, GA_AT(G_BAXISJOGFORWARDENABLEARR, id));
  plc_set_member(c.BIAXISJOGBACKWARDENABLE, GA_AT(G_BAXISJOGBACKWARDENABLEARR, id));
}

// Step 2, after the composite block: state numbers, mode of operation and the mirrors.
void copy_out(FB_GENERALAXISCONTROL* data__, int id) {
  const MC_AXISCONTROL& c = data__->AXISCONTROL;
  GA_SET_LOCATED(G_NOTORQUESTATE, id, c.ISTATE.value);
  GA_SET_LOCATED(G_NOHOMESTATE, id, c.NOAXISHOMESTATE.value);
  GA_SET_LOCATED(G_NOABSSTATE, id, c.NOAXISABSSTATE.value);
  GA_SET_LOCATED(G_FOMODEOFOPERATIONARR, id, static_cast<INT>(c.OPERATIONMODECMD.value));
  // Read from the composite's own reference after its body has run, so the mirrors show the
  // reference as that call left it.
  const NCTOPLC_AXIS_REF& nc = c.AXIS.value.NCTOPLC;
  GA_SET(G_GENERALAXISACTTORQUE, id, nc.ACTTORQUE);
  GA_SET(G_GENERALAXISSETTORQUE, id, nc.SETTORQUE);
  GA_SET(G_GENERALAXISACTPOS, id, nc.ACTPOS);
  GA_SET(G_GENERALAXISACTSTATES, id, static_cast<INT>(nc.AXISSTATE));
  GA_SET(G_GENERALAXISACTVELO, id, nc.ACTVELO);
}

// The composite block took a request (its edge detector has seen it) and its sequence is back at 0:
// it ended, done, failed, refused or withdrawn by a program stop. The outputs of the nested
// instances are not read for it: in the first scans of a request they may still be those of an
// earlier command (a refused set zero, a homing that ended before).
bool sequence_ended(const R_TRIG& taken, const __IEC_INT_t& state) {
  return taken.M.value != 0 && state.value == 0;
}

// Turns the request flags in the global arrays into inputs of the composite block. It runs after
// the composite body, so an input set here is first seen in the next scan, and the outputs read
// here belong to the current one.
void requests(FB_GENERALAXISCONTROL* data__, int id) {
  FB_GENERALAXISCONTROL& b = *data__;
  MC_AXISCONTROL& c = b.AXISCONTROL;

  // Only a rising edge starts the sequence. Scan n sets state 100 and raises the enable; the
  // composite's edge detector has not seen it yet, so the sequence cannot count as ended. From
  // scan n+1 on the detector has seen it, and a state of 0 then means the end.
  if (plc_rtrig(b.HOMETRIG, GA_AT(G_BAXISHOMEENABLEARR, id) != 0)) plc_set_member(b.NHOMESTATE, 100);
  if (b.NHOMESTATE.value == 100) {
    const bool end = sequence_ended(c.HOMETRIG, c.NOAXISHOMESTATE);
    plc_set_member(c.BIAXISHOMEENABLE, !end);
    if (end) {
      // Clearing the flag acknowledges the request to whoever set it. The edge detector already
      // holds the high level from this scan, so the flag has to be seen low in a later call before
      // a new request can start.
      GA_SET(G_BAXISHOMEENABLEARR, id, 0);
      plc_set_member(b.NHOMESTATE, 0);
    }
  }

  if (plc_rtrig(b.ABSTRIG, GA_AT(G_BAXISABSEXECUTEARR, id) != 0)) plc_set_member(b.NABSSTATE, 100);
  if (b.NABSSTATE.value == 100) {
    plc_set_member(c.BIAXISABSEXECUTE, 1);
    if (sequence_ended(c.ABSTRIG, c.NOAXISABSSTATE)) {  // done, failed, refused or ended by a stop
      // The nested outputs only serve to describe the failure here, never to detect the end. A
      // finished move is excluded first. The error goes to this axis's element as kind 3 together
      // with the error number of the move.
      if (!c.BOAXISABSDONE.value && (c.MOVEABS.COMMANDABORTED.value || c.MOVEABS.ERROR.value)) {
        GA_SET(G_NOPERROR, id, 3);
        GA_SET(G_NOPERRORID, id, c.MOVEABS.ERRORID.value);
      }
      plc_set_member(c.BIAXISABSEXECUTE, 0);
      GA_SET(G_BAXISABSEXECUTEARR, id, 0);
      plc_set_member(b.NABSSTATE, 0);
    }
  }

  const bool clamp = GA_AT(G_BCLAMPEXECUTEARR, id) != 0, release = GA_AT(G_BRELEASEENABLEARR, id) != 0;
  // Clamp and release share one edge detector, so a new edge needs both flags low in an earlier
  // call. Raising one while the other is still set does not start a second sequence.
  if (plc_rtrig(b.CLAMPTRIG, clamp || release)) {
    // Targets and dynamics are copied only on the edge, so editing the arrays during a clamp or
    // release does not change the motion in progress.
    plc_set_member(c.CLAMPPOS, GA_AT(G_DCLAMPPOSARR, id));
    plc_set_member(c.RELEASEPOS, GA_AT(G_DRELEASEPOSARR, id));
    plc_set_member(c.TORQUE, GA_AT(G_DTORQUEARR, id));
    plc_set_member(c.TORQUERAMP, GA_AT(G_DTORQUERAMPARR, id));
    plc_set_member(c.VELOCITY, GA_AT(G_DVELOCITYARR, id));
    plc_set_member(c.ACCELERATION, GA_AT(G_DACCELERATIONARR, id));
    plc_set_member(c.DECELERATION, GA_AT(G_DDECELERATIONARR, id));
    plc_set_member(c.JERK, GA_AT(G_DJERKARR, id));
    // Release wins when both flags are set in the same scan. The counters count starts, not
    // successful completions.
    if (release) {
      plc_set_member(b.NCLAMPSTATE, 200);
      plc_set_member(b.NRELEASENUM, b.NRELEASENUM.value + 1);
    } else {
      plc_set_member(b.NCLAMPSTATE, 100);
      plc_set_member(b.NCLAMPNUM, b.NCLAMPNUM.value + 1);
    }
  }
  // Unlike homing and absolute moves, clamp and release end on the composite's own done, aborted
  // and error outputs rather than on a state number. Either failure output ends whichever of the
  // two is active.
  const bool failed = c.COMMANDABORTED.value || c.ERROR.value;
  if (b.NCLAMPSTATE.value == 100) {
    plc_set_member(c.CLAMPEXECUTE, 1);
    if (c.CLAMPDONE.value || failed) {
      plc_set_member(c.CLAMPEXECUTE, 0);
      GA_SET(G_BCLAMPEXECUTEARR, id, 0);
      plc_set_member(b.NCLAMPSTATE, 0);
    }
  } else if (b.NCLAMPSTATE.value == 200) {
    plc_set_member(c.RELEASEENABLE, 1);
    if (c.RELEASEDONE.value || failed) {
      plc_set_member(c.RELEASEENABLE, 0);
      GA_SET(G_BRELEASEENABLEARR, id, 0);
      plc_set_member(b.NCLAMPSTATE, 0);
    }
  }

  // A pause, a program stop and an emergency stop drop the axis's jog enables (M200 or the panel's):
  // the jog stops and does not come back by itself.
  if (plc_read(c.G_BPLCPAUSEBUFFER) || plc_read(c.G_BPLCSTOPBUFFER) || plc_emergency_stop()) {
    // This works on the level, so the enables are cleared again in every scan while the condition
    // lasts. The composite sees the cleared values at the next copy_in.
    GA_SET(G_BAXISJOGFORWARDENABLEARR, id, 0);
    GA_SET(G_BAXISJOGBACKWARDENABLEARR, id, 0);
  }

  // Placed after the sequences so that it overrides any input they raised in this call, before the
  // composite can see it. The states are cleared along with the inputs, because a state left at
  // 100 or 200 would raise its input again in the next scan.
  const bool reset = PLC_GLOBAL(G_BPLCRESETBUFFER) || PLC_GLOBAL(G_BAXISRESET);
  if (reset) {
    GA_SET(G_BAXISHOMEENABLEARR, id, 0);
    GA_SET(G_BAXISABSEXECUTEARR, id, 0);
    GA_SET(G_BRELEASEENABLEARR, id, 0);
    plc_set_member(c.BIAXISHOMEENABLE, 0);
    plc_set_member(c.BIAXISABSEXECUTE, 0);
    plc_set_member(c.CLAMPEXECUTE, 0);
    plc_set_member(c.RELEASEENABLE, 0);
    plc_set_member(b.NHOMESTATE, 0);
    plc_set_member(b.NABSSTATE, 0);
    plc_set_member(b.NCLAMPSTATE, 0);
  }
  // The edge part runs once per reset for each axis instance, yet it clears the listed flags of
  // all elements, including axes whose control is not open. Axes later in the container's loop
  // therefore copy in the cleared values within the same scan.
  if (plc_rtrig(b.RESETTRIG, reset)) {
    GA_SET(G_BSETAXISZEROPOS, id, 0);
    for (int i = 0; i < kGeneralAxisElements; ++i) {
      GA_SET(G_BAXISZEROSINGELARR, i, 0);
      GA_SET(G_BAXISJOGFORWARDENABLEARR, i, 0);
      GA_SET(G_BAXISJOGBACKWARDENABLEARR, i, 0);
      GA_SET(G_BAXISABSEXECUTEARR, i, 0);
      GA_SET(G_BCLAMPEXECUTEARR, i, 0);
      GA_SET(G_BRELEASEENABLEARR, i, 0);
    }
  }
}

constexpr int kNcAlarmBase = 10400;
constexpr int kNcAlarmPerAxis = 200;
// An aborted command is not treated as an alarm: this number is skipped both for the nested
// instances and for the axis error code.
constexpr USINT kCommandAborted = 51;

// Step 7: the first failing nested instance and the axis error code into the axis's NC alarm slots.
void nc_alarms(FB_GENERALAXISCONTROL* data__, int id) {
  const MC_AXISCONTROL& c = data__->AXISCONTROL;
  // The slots are written through a raw pointer, which bypasses the guard in GA_SET, so write
  // permission is checked once up front.
  if (!plc_ref_writable(c.G_ALARM, __GET_GLOBALFLAGS_G_ALARM())) return;
  // Each axis owns ten consecutive slots: axis 0 has 20 to 29, axis 9 has 110 to 119. Slots are
  // only written when there is an error; nothing here clears them.
  INT* slots = &c.G_ALARM.value->NCALARMARRAY[20 + 10 * id];
  const int base = kNcAlarmBase + kNcAlarmPerAxis * id;
  const struct {
    USINT id;
    int k;
  } nested[] = {{c.MOVEABS.ERRORID.value, 0}, {c.MOVETORQUE.ERRORID.value, 1}, {c.HOME.ERRORID.value, 3},
                {c.MOVESTOP.ERRORID.value, 4}, {c.POWER.ERRORID.value, 5},     {c.RESET.ERRORID.value, 6},
                {c.MOVEJOG.ERRORID.value, 7}};
  // The table order is the priority, and only the first real error is reported. On axis 2 the base
  // is 10800; with MOVEABS at 51 and HOME at 7, the abort is skipped and slot 43 receives 10807.
  for (const auto& n : nested) {
    if (n.id != 0 && n.id != kCommandAborted) {
      slots[n.k] = static_cast<INT>(base + n.id);
      break;
    }
  }
  // Reported independently of the loop above, in the last slot of the axis. Codes of 1 and below
  // raise no alarm. The sum is formed in 64 bits, since a large 32-bit code plus the base could
  // overflow before it is narrowed to INT.
  const int32_t code = c.AXIS.value.NCTOPLC.ERRORCODE;
  if (code > 1 && code != kCommandAborted) slots[9] = plc_saturate_int(int64_t{base} + code);
}

}  // namespace

void FB_GENERALAXISCONTROL_init__(FB_GENERALAXISCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  MC_AXISCONTROL_init__(&data__->AXISCONTROL, retain);
  for (R_TRIG* t : {&data__->HOMETRIG, &data__->ABSTRIG, &data__->CLAMPTRIG, &data__->RESETTRIG}) R_TRIG_init__(t, retain);
  GENERALAXIS_ARRAY_REFS(GENERALAXIS_BIND_REF)
  GENERALAXIS_LOCATED_REFS(GENERALAXIS_BIND_LOCATED)
}

// Order matters: inputs, composite body, outputs, then requests, which judge the outcome of the
// body that has just run. The axis reference is copied into the composite and back, so the caller
// finds the updated status in AXIS.
void FB_GENERALAXISCONTROL_body__(FB_GENERALAXISCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_GENERALAXISCONTROL& b = *data__;
  const int id = b.ID.value;
  // The arrays have eleven elements but only ten axes are controlled, so index 10 is rejected too,
  // before any array is touched.
  if (id < 0 || id >= kGeneralAxes) return;
  copy_in(data__, id);
  if (!plc_member_kept(b.AXISCONTROL.AXIS)) b.AXISCONTROL.AXIS.value = b.AXIS.value;
  MC_AXISCONTROL_body__(&b.AXISCONTROL);
  if (!plc_member_kept(b.AXIS)) b.AXIS.value = b.AXISCONTROL.AXIS.value;
  copy_out(data__, id);
  requests(data__, id);
  if (GA_AT(G_BOPENAXISCONTROLARR, id)) nc_alarms(data__, id);
}

namespace {

// The ten axis references are separate members, and this table makes them addressable by index.
// There is no range check, so i has to be 0 to 9.
IecRef<AXIS_REF>& axis_ref(FB_GENERALAXISLISTEN* d, int i) {
  IecRef<AXIS_REF>* refs[kGeneralAxes] = {&d->G_GENERALAXIS0, &d->G_GENERALAXIS1, &d->G_GENERALAXIS2,
                                          &d->G_GENERALAXIS3, &d->G_GENERALAXIS4, &d->G_GENERALAXIS5,
                                          &d->G_GENERALAXIS6, &d->G_GENERALAXIS7, &d->G_GENERALAXIS8,
                                          &d->G_GENERALAXIS9};
  return *refs[i];
}
// The index order has to match axis_ref, because the flags returned here decide whether that
// reference may be written. The default branch serves axis 9.
IEC_BYTE axis_flags(int i) {
  switch (i) {
    case 0: return __GET_GLOBALFLAGS_G_GENERALAXIS0();
    case 1: return __GET_GLOBALFLAGS_G_GENERALAXIS1();
    case 2: return __GET_GLOBALFLAGS_G_GENERALAXIS2();
    case 3: return __GET_GLOBALFLAGS_G_GENERALAXIS3();
    case 4: return __GET_GLOBALFLAGS_G_GENERALAXIS4();
    case 5: return __GET_GLOBALFLAGS_G_GENERALAXIS5();
    case 6: return __GET_GLOBALFLAGS_G_GENERALAXIS6();
    case 7: return __GET_GLOBALFLAGS_G_GENERALAXIS7();
    case 8: return __GET_GLOBALFLAGS_G_GENERALAXIS8();
    default: return __GET_GLOBALFLAGS_G_GENERALAXIS9();
  }
}

}  // namespace

void FB_GENERALAXISLISTEN_init__(FB_GENERALAXISLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GENERALAXISSINGEL_init__(&data__->SINGEL, retain);
  for (FB_GENERALAXISCONTROL& c : data__->AXISCONTROL) FB_GENERALAXISCONTROL_init__(&c, retain);
  FB_GENERALAXISLISTEN_REFS(GENERALAXIS_BIND_REF)
  const int32_t ncaddr[kGeneralAxes] = {NA_g_GeneralAxis0, NA_g_GeneralAxis1, NA_g_GeneralAxis2, NA_g_GeneralAxis3,
                                        NA_g_GeneralAxis4, NA_g_GeneralAxis5, NA_g_GeneralAxis6, NA_g_GeneralAxis7,
                                        NA_g_GeneralAxis8, NA_g_GeneralAxis9};
  // The NC addresses are read from the module parameters only here, so the parameters have to be
  // set before init. From the global reference the address reaches each axis instance with the
  // copy at the start of its scan.
  for (int i = 0; i < kGeneralAxes; ++i) {
    IecRef<AXIS_REF>& ref = axis_ref(data__, i);
    if (plc_may_write(ref, axis_flags(i))) ref.value->NCADDR = ncaddr[i];
  }
}

void FB_GENERALAXISLISTEN_body__(FB_GENERALAXISLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_GENERALAXISSINGEL_body__(&data__->SINGEL);
  const int last = general_axis_last_index(PLC_GLOBAL(G_NAXISNUM));
  for (int i = 0; i <= last; ++i) {
    // A closed axis is skipped completely, so its edge detectors stand still as well. A request
    // flag raised meanwhile can still count as a new edge once the axis is opened.
    if (!GA_AT(G_BOPENAXISCONTROLARR, i)) continue;
    FB_GENERALAXISCONTROL& c = data__->AXISCONTROL[i];
    plc_set_member(c.ID, i);
    IecRef<AXIS_REF>& ref = axis_ref(data__, i);
    // The global reference is the master copy: it is copied in before the call and written back
    // afterwards, so the status from this scan is visible outside the block and is the starting
    // point of the next one.
    if (!plc_member_kept(c.AXIS)) std::memcpy(&c.AXIS.value, ref.value.get(), sizeof(AXIS_REF));
    FB_GENERALAXISCONTROL_body__(&c);
    if (plc_may_write(ref, axis_flags(i))) std::memcpy(ref.value.get(), &c.AXIS.value, sizeof(AXIS_REF));
  }
  // Cleared only after the loop, so every open axis sees the reset request in the same scan.
  // Clearing it inside the loop would hide it from the later axes.
  PLC_WRITE_GLOBAL(G_BAXISRESET, false);
}
