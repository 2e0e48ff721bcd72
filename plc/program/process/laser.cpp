/*
 * Drives the laser source's gate, power word and PWM words once per scan from requests held in
 * global variables. FB_LASERLISTEN calls the other blocks in a fixed order, and the order matters:
 * cutting and laser dot write the same output globals, so the later write in a scan wins. A cut
 * starts on the rising edge of a request and passes through the gas interlock; it ends through a
 * one-pass switch-off state that zeroes the outputs and then leaves them alone. FB_ALARMCLOSELASER
 * stands apart from that sequence and forces the outputs off while a gas or cutting-head alarm
 * stands. Each init function must run before its body, because the bodies reach the globals
 * through the references bound there.
 */
#include "plc/program/process/laser.h"

#include <cmath>

#include "plc/program/gas/gas_request.h"
#include "plc/program/process/laser_interlock.h"
#include "plc/program/process/laser_words.h"
#include "plc/program/scan_helpers.h"
#include "plc/program/scan_stops.h"

namespace {

// Seconds and nanoseconds: 150,000,000 ns make a reset pulse of 150 ms.
constexpr TIME RESET_PULSE = {0, 150000000};
// Shared by a release refused for want of gas and by a lit laser that loses a gas still requested.
constexpr INT GAS_OFF_ALARM_SLOT = 217;
constexpr INT GAS_OFF_ALARM = 943;
constexpr LREAL STANDSTILL = 0.01;  // mm/s

template <class B>
void block_init(B* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
}

}  // namespace

// The state starts at 0, in which the body writes no laser outputs, so nothing is lit until a
// release edge arrives.
void FB_LASERCUTTING_init__(FB_LASERCUTTING* data__, BOOL retain) {
  block_init(data__, retain);
  plc_init_member(data__->NCUTTINGSTATE, 0, retain);
  plc_init_member(data__->NPOWER, 0, retain);
  plc_init_member(data__->NPWMFREQ, 0, retain);
  plc_init_member(data__->NPWMDUTY, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGEXPORT, retain);
  F_TRIG_init__(&data__->FTRIGEXPORT, retain);
  R_TRIG_init__(&data__->RTRIGLASEROFF, retain);
  TON_init__(&data__->TON0, retain);
  FB_POWERSPEEDCTL_init__(&data__->GETSPEEDPOWERSCALE, retain);
  FB_DUTYSPEEDCTL_init__(&data__->GETSPEEDDUTYSCALE, retain);
  FB_FRESPEEDCTL_init__(&data__->GETSPEEDFRESCALE, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BILASEREXPORTENABLE, retain);
  PLC_BIND_GLOBAL(G_BICLOSELASERENABLE, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONHMI, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_BLASERNOTGASERROR, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BMICROCONNECTENABLE, retain);
  PLC_BIND_GLOBAL(G_NCURCUTSTATE, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(DPOWERSCALE, retain);
  PLC_BIND_GLOBAL(G_DDUTYSCALE, retain);
  PLC_BIND_GLOBAL(G_DFRESCALE, retain);
  PLC_BIND_GLOBAL(G_NMAXPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXVOLTAGE, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_NONOTRACEMICRODUTY, retain);
  PLC_BIND_GLOBAL(G_NNOTRACEMICRODUTY, retain);
  PLC_BIND_GLOBAL(G_DNOTRACEMICROENABLE, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_NILASERPOWERFB, retain);
  PLC_BIND_GLOBAL(G_DLASERPOWERFB, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
}

namespace {

// The speed factors of the active layer while the layer cuts with its cutting values; 1.0 otherwise
// and for a layer number outside 1..9.
void speed_factors(FB_LASERCUTTING* data__) {
  const ST_TECHDATA* layer = plc_layer_record(*data__->G_TECHDATA.value, PLC_GLOBAL(G_NTOOLNUM));
  const bool cutting = PLC_GLOBAL(G_NCURCUTSTATE) && layer != nullptr;
  // A null pointer here stands for both "not cutting" and "no such layer", so the three checks
  // below need no further test and fall back to 1.0.
  const ST_POWER_CONTROL* c = cutting ? &layer->POWER_DATA : nullptr;
  LREAL power = 1.0, duty = 1.0, frequency = 1.0;
  if (c != nullptr && c->BOPENPOWERCTL) {
    FB_POWERSPEEDCTL_body__(&data__->GETSPEEDPOWERSCALE);
    power = data__->GETSPEEDPOWERSCALE.DSCALE.value;
  }
  // Written on each call, also with 1.0, so that a factor from the previous cut or layer does not
  // linger.
  PLC_WRITE_GLOBAL(DPOWERSCALE, power);
  if (c != nullptr && c->BOPENDUTYCTL) {
    FB_DUTYSPEEDCTL_body__(&data__->GETSPEEDDUTYSCALE);
    duty = data__->GETSPEEDDUTYSCALE.DSCALE.value;
  }
  PLC_WRITE_GLOBAL(G_DDUTYSCALE, duty);
  if (c != nullptr && c->BOPENFRECTL) {
    FB_FRESPEEDCTL_body__(&data__->GETSPEEDFRESCALE);
    frequency = data__->GETSPEEDFRESCALE.DSCALE.value;
  }
  PLC_WRITE_GLOBAL(G_DFRESCALE, frequency);
}

// Runs on each scan in state 20, so changed setpoints and speed factors reach the source during
// the cut. Each setpoint is first turned into an output word and that word is then scaled by its
// factor.
void laser_on_outputs(FB_LASERCUTTING* data__) {
  const UINT maxpower = PLC_GLOBAL(G_NMAXPOWER);
  const LREAL maxvoltage = PLC_GLOBAL(G_NMAXVOLTAGE);
  const DINT power = laser_power_word(data__->NPOWER.value, maxpower, maxvoltage);
  PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, laser_scaled_power_word(power, PLC_GLOBAL(DPOWERSCALE)));
  // During a micro-joint the PWM frequency and duty go to 0 while the power word and the gate stay
  // on, so the cut resumes without a new release once the flag falls.
  const bool micro_joint = PLC_GLOBAL(G_BMICROCONNECTENABLE);
  const UDINT frequency = laser_scaled_pwm_word(laser_frequency_word(data__->NPWMFREQ.value), PLC_GLOBAL(G_DFRESCALE));
  const UDINT duty = laser_scaled_pwm_word(laser_duty_word(data__->NPWMDUTY.value), PLC_GLOBAL(G_DDUTYSCALE));
  PLC_WRITE_GLOBAL(G_NOUPWMFREQ, micro_joint ? UDINT{0} : frequency);
  PLC_WRITE_GLOBAL(G_NOUPWMDUTY, micro_joint ? UDINT{0} : duty);
  // The no-trace duty passes for an enable value of exactly 1.0 and a layer other than 5;
  // otherwise 0 is written, which also removes a value left from an earlier scan.
  const bool no_trace = PLC_GLOBAL(G_DNOTRACEMICROENABLE) == 1.0 && PLC_GLOBAL(G_NTOOLNUM) != 5;
  PLC_WRITE_GLOBAL(G_NONOTRACEMICRODUTY, no_trace ? PLC_GLOBAL(G_NNOTRACEMICRODUTY) : UDINT{0});
  PLC_WRITE_GLOBAL(G_BOLASERENABLE, 1);
}

}  // namespace

// NCUTTINGSTATE is 0 when idle, 20 when lit and 10 for the pass that switches off. The steps run
// in this order: withdraw the request if the process ends or the gas is lost, detect edges, check
// the gas, choose the state, compute the speed factors, write the outputs.
void FB_LASERCUTTING_body__(FB_LASERCUTTING* data__) {
  if (!plc_block_runs(data__)) return;
  // A scan that ends the process (scan_stops.h) takes the request back and closes the gate at once.
  const bool end = scan_stops_end(scan_stops());
  if (end) PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  const bool dry_run = PLC_GLOBAL(G_BDRYRUNENABLE);
  // The gas interlock of a lit laser: the gas going away (M125 in the stop-light time after M105, a
  // gas change, a pressure that stops being a number) takes the request back and closes the gate in
  // this scan, ahead of the gas control closing the valves. A gas still requested but unusable is a
  // fault and raises the alarm of a refused release; a request withdrawn is the program's own order.
  const bool gas_lost = data__->NCUTTINGSTATE.value == 20 && PLC_GLOBAL(G_BLASERPOWERONHMI) && !end && !dry_run &&
                        !gas_request_usable();
  if (gas_lost) {
    // The alarm depends on the gas request still standing; with G_BGAS_ENABLE already 0 the laser
    // goes off without one.
    if (PLC_GLOBAL(G_BGAS_ENABLE)) plc_set_alarm_slot(data__, GAS_OFF_ALARM_SLOT, GAS_OFF_ALARM);
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  }
  // Read after the two withdrawals above, so a request taken back in this scan already counts as
  // fallen for the edge detector below.
  const bool request = PLC_GLOBAL(G_BLASERCUTTINGENABLE);
  // The edge is taken on the OR of both sources: while one stands, the other rising starts
  // nothing, and both must be low before a new release. The three detectors run ahead of the early
  // return below, so a refused release still uses up its edge.
  const bool release = plc_rtrig(data__->RTRIGEXPORT, request || PLC_GLOBAL(G_BILASEREXPORTENABLE));
  const bool request_fell = plc_ftrig(data__->FTRIGEXPORT, request);
  const bool laser_off = plc_rtrig(data__->RTRIGLASEROFF, PLC_GLOBAL(G_BICLOSELASERENABLE));

  // The gas interlock: a gas that cannot reach the head (off, a type without a valve, a pressure
  // that is not a number above 0) refuses the release.
  if (PLC_GLOBAL(G_BLASERPOWERONHMI) && release && !end && !gas_request_usable() && !dry_run) {
    plc_set_alarm_slot(data__, GAS_OFF_ALARM_SLOT, GAS_OFF_ALARM);
    PLC_WRITE_GLOBAL(G_BLASERNOTGASERROR, 1);
    // The edge is spent, so gas that arrives later does not light the laser by itself; the sources
    // must fall and rise again. The return also skips the state machine and the power feedback for
    // this scan.
    return;
  }
  // The refusal flag lasts one executed pass: in the next one the release edge is gone and the
  // flag is cleared here.
  PLC_WRITE_GLOBAL(G_BLASERNOTGASERROR, 0);
  // Copied on each pass and not just at the release, so that a lit laser follows new setpoints.
  plc_set_member(data__->NPOWER, PLC_GLOBAL(G_NPOWER));
  plc_set_member(data__->NPWMFREQ, PLC_GLOBAL(G_NPWMFREQ));
  plc_set_member(data__->NPWMDUTY, PLC_GLOBAL(G_NPWMDUTY));

  if (release && !dry_run && !end) {
    plc_set_member(data__->NCUTTINGSTATE, 20);
    // A release from G_BILASEREXPORTENABLE is latched into the cutting request here. The laser
    // therefore stays lit when that input drops, and goes out through the off conditions below.
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
    // A micro-joint flag left over from earlier would hold the PWM words of the new cut at 0.
    PLC_WRITE_GLOBAL(G_BMICROCONNECTENABLE, 0);
  }
  // Placed after the release so that off wins: if the release and G_BICLOSELASERENABLE rise in the
  // same scan, the state goes to 20 and then to 10, and the laser is not lit. After such an off
  // the request, seen as 1 in this scan, reads 0 in the next, so the switch-off pass runs a second
  // time with the same result.
  if (request_fell || laser_off || end || gas_lost) {
    plc_set_member(data__->NCUTTINGSTATE, 10);
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  }

  // Must precede the switch, since laser_on_outputs reads the factors written here in the same
  // scan.
  speed_factors(data__);

  switch (data__->NCUTTINGSTATE.value) {
    case 20:
      laser_on_outputs(data__);
      break;
    case 10:
      PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
      // While G_DCURPLCSTATE is 1.0 an ordinary switch-off keeps the power word, with the gate and
      // PWM off; the end of the process clears it in any state.
      if (PLC_GLOBAL(G_DCURPLCSTATE) != 1.0 || end) PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
      PLC_WRITE_GLOBAL(G_NOUPWMFREQ, UDINT{0});
      PLC_WRITE_GLOBAL(G_NOUPWMDUTY, UDINT{0});
      PLC_WRITE_GLOBAL(G_NONOTRACEMICRODUTY, UDINT{0});
      plc_ton_reset(data__->TON0);
      // Back to idle after one pass. If state 10 persisted, it would zero the outputs on every
      // scan and compete with the other blocks that write them.
      plc_set_member(data__->NCUTTINGSTATE, 0);
      break;
    default:
      break;
  }

  // Power feedback in the unit of G_NMAXPOWER; 0.0 without a maximum voltage.
  const LREAL maxvoltage = PLC_GLOBAL(G_NMAXVOLTAGE);
  // The raw word is a share of PLC_POWER_WORD_MAX, taken as 10 V, and the maximum power belongs to
  // G_NMAXVOLTAGE. With a maximum of 6000 at 8 V, a word at 80 % of the range gives 0.8 x 10 x
  // 6000 / 8 = 6000. A voltage of 0 yields infinity or NaN, which the next statement replaces with
  // 0.0.
  const LREAL feedback =
      PLC_GLOBAL(G_NILASERPOWERFB) * 10.0 * PLC_GLOBAL(G_NMAXPOWER) / (PLC_POWER_WORD_MAX * maxvoltage);
  PLC_WRITE_GLOBAL(G_DLASERPOWERFB, maxvoltage != 0.0 && std::isfinite(feedback) ? feedback : 0.0);

  // Comes after the switch so that it overrides a gate opened by state 20 in the same scan. It
  // leaves NCUTTINGSTATE and the PWM words as they are.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    plc_ton_reset(data__->TON0);
    PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
    PLC_WRITE_GLOBAL(G_NONOTRACEMICRODUTY, UDINT{0});
  }
}

void FB_LASERDOT_init__(FB_LASERDOT* data__, BOOL retain) {
  block_init(data__, retain);
  plc_init_member(data__->NPOWER, 0, retain);
  plc_init_member(data__->NPWMFREQ, 1, retain);
  plc_init_member(data__->NPWMDUTY, 0.0, retain);
  plc_init_member(data__->NOPENLASERTIME, 0, retain);
  R_TRIG_init__(&data__->RTRIGDOT, retain);
  F_TRIG_init__(&data__->FTRIGDOT, retain);
  TON_init__(&data__->TON0, retain);
  TON_init__(&data__->TON1, retain);
  PLC_BIND_GLOBAL(G_BLASERDOTENABLE, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_NDOTSWSTATE, retain);
  PLC_BIND_GLOBAL(G_NLASEROPENLIGHTDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_NMAXPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXVOLTAGE, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
}

// G_NDOTSWSTATE runs 2, 3, 1, 0: the power word is set ahead of the light, the gate opens for
// NOPENLASERTIME, everything goes off, idle. A state change made inside the switch takes effect on
// the next scan, whereas one made by the edges above it acts at once.
void FB_LASERDOT_body__(FB_LASERDOT* data__) {
  if (!plc_block_runs(data__)) return;
  const bool request = PLC_GLOBAL(G_BLASERDOTENABLE);
  if (plc_rtrig(data__->RTRIGDOT, request)) {
    // The dot's values replace the shared setpoints once, at the edge. The outputs below are
    // computed from the block's own members, so later writes to these globals do not alter a dot
    // in progress.
    PLC_WRITE_GLOBAL(G_NPOWER, static_cast<UINT>(data__->NPOWER.value));
    PLC_WRITE_GLOBAL(G_NPWMFREQ, static_cast<UINT>(data__->NPWMFREQ.value));
    PLC_WRITE_GLOBAL(G_NPWMDUTY, data__->NPWMDUTY.value);
    PLC_WRITE_GLOBAL(G_NDOTSWSTATE, INT{2});
  }
  // A request withdrawn during the lead time or the dot jumps straight to the switch-off, which
  // runs in this same scan.
  if (plc_ftrig(data__->FTRIGDOT, request)) PLC_WRITE_GLOBAL(G_NDOTSWSTATE, INT{1});

  switch (PLC_GLOBAL(G_NDOTSWSTATE)) {
    case 2:
      if (!plc_ton(data__->TON1, true, plc_ms(PLC_GLOBAL(G_NLASEROPENLIGHTDELAYTIME)))) {
        // The dot uses the plain words without the speed factors, as it does not depend on the
        // path speed.
        PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE,
                laser_power_word(data__->NPOWER.value, PLC_GLOBAL(G_NMAXPOWER), PLC_GLOBAL(G_NMAXVOLTAGE)));
      } else {
        // Each timer is reset when its state is left, so the next dot counts from zero again.
        plc_ton_reset(data__->TON1);
        PLC_WRITE_GLOBAL(G_NDOTSWSTATE, INT{3});
      }
      break;
    case 3:
      if (!plc_ton(data__->TON0, true, plc_ms(data__->NOPENLASERTIME.value))) {
        // Repeated on every scan of the dot: the cutting block runs earlier in the scan and may
        // have written the same outputs.
        PLC_WRITE_GLOBAL(G_BOLASERENABLE, 1);
        PLC_WRITE_GLOBAL(G_NOUPWMFREQ, laser_frequency_word(data__->NPWMFREQ.value));
        PLC_WRITE_GLOBAL(G_NOUPWMDUTY, laser_duty_word(data__->NPWMDUTY.value));
      } else {
        plc_ton_reset(data__->TON0);
        PLC_WRITE_GLOBAL(G_NDOTSWSTATE, INT{1});
      }
      break;
    case 1:
      PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
      PLC_WRITE_GLOBAL(G_NOUPWMFREQ, UDINT{0});
      PLC_WRITE_GLOBAL(G_NOUPWMDUTY, UDINT{0});
      PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
      // Both timers are reset because the request may have fallen partway through either one; a
      // lead time stopped at 40 of 100 ms would otherwise leave its 40 ms to the next dot.
      plc_ton_reset(data__->TON0);
      plc_ton_reset(data__->TON1);
      PLC_WRITE_GLOBAL(G_NDOTSWSTATE, INT{0});
      // A dot that ran its full time withdraws its own request, so the next one needs a fresh
      // rising edge.
      PLC_WRITE_GLOBAL(G_BLASERDOTENABLE, 0);
      break;
    default:
      break;
  }
}

void FB_LASERREDLIGHT_init__(FB_LASERREDLIGHT* data__, BOOL retain) {
  block_init(data__, retain);
  PLC_BIND_GLOBAL(G_BHMIREDGUIDE, retain);
  PLC_BIND_GLOBAL(G_BOLASERREDLIGHT, retain);
}

void FB_LASERREDLIGHT_body__(FB_LASERREDLIGHT* data__) {
  if (plc_block_runs(data__)) PLC_WRITE_GLOBAL(G_BOLASERREDLIGHT, PLC_GLOBAL(G_BHMIREDGUIDE));
}

void FB_CLOSELASERCONTROL_init__(FB_CLOSELASERCONTROL* data__, BOOL retain) {
  block_init(data__, retain);
  plc_init_member(data__->BLASERCLOSE, 0, retain);
  plc_init_member(data__->BLASERFLAG, 0, retain);
  R_TRIG_init__(&data__->RTRINGCLOSELASER, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(G_BCHANGEFLAG, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
}

void FB_CLOSELASERCONTROL_body__(FB_CLOSELASERCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // The edge lasts one scan while the axes may still be moving, so it is latched until standstill
  // and the change flag coincide.
  if (plc_rtrig(data__->RTRINGCLOSELASER, data__->BLASERCLOSE.value)) plc_set_member(data__->BLASERFLAG, 1);
  // At 0.02 mm/s the close order keeps waiting; at 0.008 mm/s it is carried out, provided
  // G_BCHANGEFLAG is set.
  if (data__->BLASERFLAG.value && PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) <= STANDSTILL && PLC_GLOBAL(G_BCHANGEFLAG)) {
    // The cutting block has already run in this scan, so it sees the fallen request and closes the
    // gate on the next one. Withdrawing the gas request together with it keeps the gas interlock
    // from raising its alarm.
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
    PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
    plc_set_member(data__->BLASERFLAG, 0);
    // The change flag is consumed with the order, so a later close must wait for it to be set
    // again.
    PLC_WRITE_GLOBAL(G_BCHANGEFLAG, 0);
  }
}

void FB_VKT300OUTCONTROL_init__(FB_VKT300OUTCONTROL* data__, BOOL retain) {
  block_init(data__, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_NONOTRACEMICRODUTY, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA0, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA1, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA2, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA3, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ_VKT300, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY_VKT300, retain);
  PLC_BIND_GLOBAL(G_NONOTRACEMICRODUTY_VKT300, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA0_VKT300, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA1_VKT300, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA2_VKT300, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA3_VKT300, retain);
}

void FB_VKT300OUTCONTROL_body__(FB_VKT300OUTCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  PLC_WRITE_GLOBAL(G_NOUPWMFREQ_VKT300, PLC_GLOBAL(G_NOUPWMFREQ));
  PLC_WRITE_GLOBAL(G_NOUPWMDUTY_VKT300, PLC_GLOBAL(G_NOUPWMDUTY));
  PLC_WRITE_GLOBAL(G_NONOTRACEMICRODUTY_VKT300, PLC_GLOBAL(G_NONOTRACEMICRODUTY));
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA0_VKT300, PLC_GLOBAL(G_NOQTRLASERDATA0));
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA1_VKT300, PLC_GLOBAL(G_NOQTRLASERDATA1));
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA2_VKT300, PLC_GLOBAL(G_NOQTRLASERDATA2));
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA3_VKT300, PLC_GLOBAL(G_NOQTRLASERDATA3));
}

void FB_LASERLISTEN_init__(FB_LASERLISTEN* data__, BOOL retain) {
  block_init(data__, retain);
  FB_LASERPOWERONCONTROL_init__(&data__->LASERPOWERONCONTROL, retain);
  FB_LASERDOT_init__(&data__->LASERDOT, retain);
  FB_LASERCUTTING_init__(&data__->LASERCUTTING, retain);
  FB_LASERREDLIGHT_init__(&data__->LASERREDLIGHT, retain);
  FB_CLOSELASERCONTROL_init__(&data__->CLOSELASER, retain);
  FB_SPEEDBUFFER_init__(&data__->FBSPEEDBUFF, retain);
  TON_init__(&data__->TON_LASERREST, retain);
  FB_LASERPOWERONTKETHERCAT_init__(&data__->LASERPOWERONTKETHERCAT, retain);
  FB_VKT300OUTCONTROL_init__(&data__->VKT300OUTCONTROL, retain);
  PLC_BIND_GLOBAL(G_BLASERRESETHMI, retain);
  PLC_BIND_GLOBAL(G_BOLASERRESET, retain);
  PLC_BIND_GLOBAL(G_NLASERBRAND, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(G_FPOWERCONTROLCOMMUNICATIONCYCLE, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDBUFF, retain);
  PLC_BIND_GLOBAL(G_BOPENDUBUG, retain);
}

void FB_LASERLISTEN_body__(FB_LASERLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  // Called also without a request, so that the timer drops back and the next pulse gets its full
  // length.
  const bool reset = plc_ton(data__->TON_LASERREST, PLC_GLOBAL(G_BLASERRESETHMI), RESET_PULSE);
  if (PLC_GLOBAL(G_BLASERRESETHMI)) {
    PLC_WRITE_GLOBAL(G_BOLASERRESET, 1);
    if (PLC_GLOBAL(G_NLASERBRAND) == 3) PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
    if (reset) {
      // After 150 ms the block takes back the operator's request itself, which ends the pulse.
      PLC_WRITE_GLOBAL(G_BLASERRESETHMI, 0);
      PLC_WRITE_GLOBAL(G_BOLASERRESET, 0);
    }
  }

  FB_SPEEDBUFFER& buffer = data__->FBSPEEDBUFF;
  // The magnitude is passed on, so the direction of travel does not matter to the buffer.
  plc_set_member(buffer.INVALUE, std::fabs(PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER)));
  plc_set_member(buffer.INCYCLE, PLC_GLOBAL(G_FPOWERCONTROLCOMMUNICATIONCYCLE));
  FB_SPEEDBUFFER_body__(&buffer);
  // Published before the laser blocks are called, so any of them that reads it gets the value of
  // this scan.
  PLC_WRITE_GLOBAL(G_FIXYCURRENTSPEEDBUFF, buffer.OUTCYCLEVALUE.value);

  FB_LASERPOWERONCONTROL_body__(&data__->LASERPOWERONCONTROL);
  // Cutting goes before the dot because both write the gate, power and PWM words, and an active
  // dot must have the last word.
  FB_LASERCUTTING_body__(&data__->LASERCUTTING);
  FB_LASERDOT_body__(&data__->LASERDOT);
  FB_LASERREDLIGHT_body__(&data__->LASERREDLIGHT);
  FB_CLOSELASERCONTROL_body__(&data__->CLOSELASER);
  if (!PLC_GLOBAL(G_BOPENDUBUG)) FB_LASERPOWERONTKETHERCAT_body__(&data__->LASERPOWERONTKETHERCAT);
  // Runs last so that the copies carry what the blocks above wrote in this scan.
  FB_VKT300OUTCONTROL_body__(&data__->VKT300OUTCONTROL);
}

void FB_ALARMCLOSELASER_init__(FB_ALARMCLOSELASER* data__, BOOL retain) {
  block_init(data__, retain);
  plc_init_member(data__->BGASPREALARM, 0, retain);
  plc_init_member(data__->BCUTHEADALARM, 0, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_NONOTRACEMICRODUTY, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
}

// It overwrites outputs without touching the state of FB_LASERCUTTING, so it must run after the
// blocks that write them or state 20 would light the laser again. The cutting block then sees the
// request fall and passes through its own switch-off.
void FB_ALARMCLOSELASER_body__(FB_ALARMCLOSELASER* data__) {
  if (!plc_block_runs(data__)) return;
  const DT_ALARM& alarms = *data__->G_ALARM.value;
  plc_set_member(data__->BGASPREALARM, laser_gas_alarm_standing(alarms));
  plc_set_member(data__->BCUTHEADALARM, laser_head_alarm_standing(alarms));
  // Without an alarm the outputs are left untouched. Nothing is switched back on when an alarm
  // clears; the cut needs a new release.
  if (!data__->BGASPREALARM.value && !data__->BCUTHEADALARM.value) return;
  PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
  PLC_WRITE_GLOBAL(G_NOUPWMFREQ, UDINT{0});
  PLC_WRITE_GLOBAL(G_NOUPWMDUTY, UDINT{0});
  PLC_WRITE_GLOBAL(G_NONOTRACEMICRODUTY, UDINT{0});
  // Cleared without regard to G_DCURPLCSTATE, unlike the ordinary switch-off, which can keep the
  // power word.
  PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
}
